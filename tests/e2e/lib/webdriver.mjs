// A small W3C WebDriver client over fetch: just the commands the end-to-end
// tests use, against WebKitWebDriver.

export class WebDriverError extends Error {
  constructor(command, error, message) {
    super(`${command}: ${error}${message ? `: ${message}` : ""}`);
    this.error = error;
  }
}

export class WebDriver {
  constructor(baseUrl, sessionId) {
    this.baseUrl = baseUrl;
    this.sessionId = sessionId;
  }

  // A command the driver never answers (its link to the program went away
  // while the command was in flight) fails after `timeout` instead of holding
  // the test until the runner's own limit.
  static async request(baseUrl, method, path, body, timeout = 60000) {
    let response;
    try {
      response = await fetch(`${baseUrl}${path}`, {
        method,
        headers:
          body === undefined
            ? {}
            : { "content-type": "application/json; charset=utf-8" },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(timeout),
      });
    } catch (error) {
      if (error.name !== "TimeoutError") throw error;
      throw new WebDriverError(
        `${method} ${path}`,
        "no answer",
        `the driver did not answer within ${timeout} ms`,
      );
    }
    const text = await response.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      throw new WebDriverError(
        `${method} ${path}`,
        `HTTP ${response.status}`,
        text,
      );
    }
    const value = json?.value;
    if (
      !response.ok ||
      (value && typeof value === "object" && "error" in value && value.error)
    ) {
      throw new WebDriverError(
        `${method} ${path}`,
        value?.error ?? response.status,
        value?.message,
      );
    }
    return value;
  }

  static async newSession(baseUrl, capabilities) {
    const value = await WebDriver.request(baseUrl, "POST", "/session", {
      capabilities: { alwaysMatch: capabilities },
    });
    return new WebDriver(baseUrl, value.sessionId);
  }

  // A lost session fails the command: nothing is sent again, since the
  // program may have acted on it already.
  command(method, path, body) {
    // Scripts may run as long as the session's script timeout allows.
    const limit = 60000 + (this.scriptTimeout ?? 30000);
    return WebDriver.request(
      this.baseUrl,
      method,
      `/session/${this.sessionId}${path}`,
      body,
      limit,
    );
  }

  async setTimeouts(timeouts) {
    await this.command("POST", "/timeouts", timeouts);
    this.timeouts = { ...this.timeouts, ...timeouts };
    if (typeof timeouts.script === "number")
      this.scriptTimeout = timeouts.script;
  }
  windowHandles() {
    return this.command("GET", "/window/handles");
  }
  windowHandle() {
    return this.command("GET", "/window");
  }
  async switchToWindow(handle) {
    await this.command("POST", "/window", { handle });
    this.currentHandle = handle;
  }
  url() {
    return this.command("GET", "/url");
  }
  navigate(url) {
    return this.command("POST", "/url", { url });
  }
  title() {
    return this.command("GET", "/title");
  }
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  executeAsync(script, args = []) {
    return this.command("POST", "/execute/async", { script, args });
  }
  findElement(css) {
    return this.command("POST", "/element", {
      using: "css selector",
      value: css,
    });
  }
  click(element) {
    return this.command(
      "POST",
      `/element/${Object.values(element)[0]}/click`,
      {},
    );
  }
  deleteSession() {
    return this.command("DELETE", "");
  }
}
