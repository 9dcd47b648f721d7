import { createRoot } from "react-dom/client";
import "./styles/fonts.css";
import { surfaceFromSearch } from "./app/surface";

const surface = surfaceFromSearch(window.location.search);
if (surface === "overlay") document.documentElement.dataset.surface = "overlay";
const mount = document.getElementById("root");
if (mount) {
  createRoot(mount).render(
    surface === "overlay" ? <div data-testid="overlay-surface" /> : <main data-testid="app-root">Corvalen</main>,
  );
}
