// A stand-in front end: shows which surface it is and that the host answers.
const surface = new URLSearchParams(window.location.search).get("surface") ?? "main";
const root = document.getElementById("root");
root.dataset.surface = surface;
root.textContent = `Corvalen ${surface}`;
if (window.__CORVALEN_IPC__) {
  window.__CORVALEN_IPC__.invoke("protocol_info", {}).then(
    (info) => (root.dataset.protocol = info.version),
    (error) => (root.dataset.protocolError = String(error)),
  );
}
