import "./startup";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { preloadAppData } from "./core/AppProvider";
import "./index.css";

const FIRST_LOAD_WAIT_MS = 300;

// The start-up replies come within milliseconds of the script: the first render waits a moment
// for them, so that it draws the first screen instead of a spinner first.
void preloadAppData(FIRST_LOAD_WAIT_MS).then(() =>
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  ),
);
