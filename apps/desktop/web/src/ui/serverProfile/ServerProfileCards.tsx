import { useCallback, useEffect, useRef, useState } from "react";
import {
  type OperationalProfile,
  profileFrom,
} from "../../base/serverProfile/form";
import { type OwnedAsset, assetsFrom } from "../../base/serverProfile/hangar";
import { opsErrorSentence } from "../../base/ops/rules";
import { useI18n } from "../context";
import { HangarCard } from "./HangarCard";
import { LocalSyncCard } from "./LocalSyncCard";
import { OperationalProfileCard } from "./OperationalProfileCard";
import type { ProfilePort } from "./port";

/**
 * The three server cards under the local identity: the operational profile,
 * "Your local profile" and the hangar. They share the loaded profile (the
 * sync card replaces it after applying) and the hangar (the preferred ship
 * is one of its assets).
 */
export function ServerProfileCards({ port }: { port: ProfilePort }) {
  const [profile, setProfile] = useState<OperationalProfile | null>(null);
  // The failures themselves, read as sentences of the current language when drawn.
  const [profileError, setProfileError] = useState<{ failure: unknown } | null>(
    null,
  );
  const [hangar, setHangar] = useState<OwnedAsset[] | null>(null);
  const [hangarError, setHangarError] = useState<{ failure: unknown } | null>(
    null,
  );
  const { t } = useI18n();
  const sentence = (e: { failure: unknown } | null) =>
    e === null ? null : opsErrorSentence(e.failure, t);
  const portRef = useRef(port);
  portRef.current = port;

  const readHangar = useCallback(async () => {
    try {
      setHangar(assetsFrom(await portRef.current.call("ops.hangar.list", {})));
      setHangarError(null);
    } catch (e) {
      setHangar((h) => h ?? []);
      setHangarError({ failure: e });
    }
  }, []);

  useEffect(() => {
    if (!port.online) return;
    let live = true;
    port.call("ops.profile.get", {}).then(
      (p) => {
        if (!live) return;
        setProfile(profileFrom(p));
        setProfileError(null);
      },
      (e: unknown) => live && setProfileError({ failure: e }),
    );
    void readHangar();
    return () => {
      live = false;
    };
  }, [port.online, port.accountId, port.server, readHangar]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div className="cv-srvprofile" data-testid="server-profile">
      <OperationalProfileCard
        port={port}
        profile={profile}
        error={sentence(profileError)}
        hangar={hangar ?? []}
        onSaved={setProfile}
      />
      {port.online && profile && port.server && port.accountId && (
        <LocalSyncCard port={port} profile={profile} onApplied={setProfile} />
      )}
      <HangarCard
        port={port}
        assets={hangar}
        error={sentence(hangarError)}
        onChanged={readHangar}
      />
    </div>
  );
}
