// The words the page writes to its console once its first screen is painted, followed by the
// milliseconds since the page began to load. Only a window under automation passes its
// console on, where the benchmark of the program's start reads them.
export const FIRST_SCREEN_PAINTED = "tallyvane: first screen painted";

let said = false;

// The second animation frame after the first screen's commit runs once that screen has
// been painted: the first runs before its layout and paint. `then` runs after that.
export function sayFirstScreenPainted(then?: () => void) {
  if (said) return;
  said = true;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      console.info(`${FIRST_SCREEN_PAINTED} ${Math.round(performance.now())} ms`);
      then?.();
    }),
  );
}
