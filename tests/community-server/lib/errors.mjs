// A refused request: becomes the res payload {error {code, message, kind?}}.
export class RpcError extends Error {
  constructor(code, message, kind) {
    super(message);
    this.code = code;
    this.kind = kind;
  }

  toPayload() {
    const error = { code: this.code, message: this.message };
    if (this.kind !== undefined) error.kind = this.kind;
    return error;
  }
}

export const badRequest = (message) => new RpcError(400, message);
export const notFound = (what) => new RpcError(404, `${what} not found`);
export const forbidden = (message = "forbidden") => new RpcError(403, message);
