import { act, cleanup, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { lazyScreen } from "./lazyScreen";

afterEach(cleanup);

function Loaded({ name }: { name: string }) {
  return <p>{name} loaded</p>;
}

const shown = (ui: React.JSX.Element) =>
  render(<Suspense fallback={<p>waiting</p>}>{ui}</Suspense>);

describe("lazyScreen", () => {
  it("renders a screen whose code is there in the first pass, without its fallback", async () => {
    const Screen = lazyScreen(async () => Loaded);
    await Screen.load();
    shown(<Screen name="ahead" />);
    expect(screen.getByText("ahead loaded")).toBeTruthy();
    expect(screen.queryByText("waiting")).toBeNull();
  });

  it("shows the fallback until the code is there, and evaluates it once", async () => {
    let loads = 0;
    let handOver = (): void => {};
    const Screen = lazyScreen(() => {
      loads++;
      return new Promise<typeof Loaded>((resolve) => (handOver = () => resolve(Loaded)));
    });
    await act(async () => shown(<Screen name="late" />));
    expect(screen.getByText("waiting")).toBeTruthy();
    await act(async () => handOver());
    expect(await screen.findByText("late loaded")).toBeTruthy();
    await Screen.load();
    expect(loads).toBe(1);
  });
});
