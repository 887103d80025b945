// Imported before everything else: the start-up calls go out before the rest of the
// script is evaluated.
import { askStartupCalls } from "./core/startupCalls";

askStartupCalls();
