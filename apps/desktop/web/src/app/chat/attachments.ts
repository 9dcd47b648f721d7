import { type HostBridge, failureText } from "../../platform/host/bridge";
import type { Attachment } from "../../platform/host/records";

/**
 * The host's file dialog with several files allowed, each chosen file copied
 * in through `attach_file`. A refused file is left out; the first refusal's
 * sentence comes back beside the files that were taken. Null when nothing
 * was chosen.
 */
export async function pickAttachments(
  host: HostBridge,
): Promise<{ added: Attachment[]; refusal: string | null } | null> {
  let chosen: string | string[] | null;
  try {
    chosen = await host.openFileDialog({ multiple: true });
  } catch (error) {
    return { added: [], refusal: failureText(error) };
  }
  const paths = chosen === null ? [] : [chosen].flat();
  if (paths.length === 0) return null;
  const added: Attachment[] = [];
  let refusal: string | null = null;
  for (const sourcePath of paths) {
    try {
      added.push(await host.invoke("attach_file", { sourcePath }));
    } catch (error) {
      refusal ??= failureText(error);
    }
  }
  return { added, refusal };
}

/** Loadable addresses of stored attachments, asked of the host once per path. */
export class AttachmentAddresses {
  private readonly known = new Map<string, Promise<string | null>>();

  constructor(private readonly host: HostBridge) {}

  of(path: string): Promise<string | null> {
    let address = this.known.get(path);
    if (!address) {
      address = this.host.invoke("attachment_src", { path }).then(
        (full) => this.host.fileAddress(full),
        () => null,
      );
      this.known.set(path, address);
    }
    return address;
  }
}
