import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installBridge, removeBridge } from "../test/fakeBridge";
import { customerRow, REF } from "../test/fixtures";
import { reply } from "../test/replies";
import { commandKey, invalidateAllQueries, queryClient, useCommandQuery } from "./queries";

function Reader({
  name,
  args,
  enabled,
}: {
  name: string;
  args?: Record<string, unknown>;
  enabled?: boolean;
}) {
  // The cache's rules hold for any call: the readers here send what the test needs.
  const query = useCommandQuery(name as "list_items", args as { business_id: number }, {
    enabled,
  });
  return (
    <p>
      {name}: {query.isLoading ? "loading" : shown(query.data)}
    </p>
  );
}

// A list shows its rows' names; any other reply only that it is there.
function shown(data: readonly { name: string }[] | object | undefined): string {
  if (data === undefined) return "nothing";
  return Array.isArray(data) ? data.map((row: { name: string }) => row.name).join(", ") : "loaded";
}

const items = (...names: string[]) =>
  reply(
    "list_items",
    names.map((name) => ({ name })),
  );
const taxes = (...names: string[]) =>
  reply(
    "list_taxes",
    names.map((name) => ({ name })),
  );

function mount(children: React.ReactNode) {
  return render(<QueryClientProvider client={queryClient}>{children}</QueryClientProvider>);
}

afterEach(() => {
  cleanup();
  removeBridge();
  queryClient.clear();
  vi.useRealTimers();
});

describe("useCommandQuery", () => {
  it("sends an empty object without arguments and keys the result by it", async () => {
    const bridge = installBridge({ reference_data: () => REF });
    mount(<Reader name="reference_data" />);
    expect(await screen.findByText("reference_data: loaded")).toBeTruthy();
    expect(bridge.calls).toEqual([{ cmd: "reference_data", args: {} }]);
    expect(queryClient.getQueryData(commandKey("reference_data"))).toBe(REF);
    expect(commandKey("reference_data")).toEqual(["reference_data", {}]);
  });

  it("shares one call between readers of equal arguments", async () => {
    const bridge = installBridge({ list_taxes: (args) => taxes(`taxes of ${args.business_id}`) });
    mount(
      <>
        <Reader name="list_taxes" args={{ business_id: 3, include_archived: false }} />
        <Reader name="list_taxes" args={{ include_archived: false, business_id: 3 }} />
      </>,
    );
    expect(await screen.findAllByText("list_taxes: taxes of 3")).toHaveLength(2);
    expect(bridge.callsOf("list_taxes")).toHaveLength(1);
  });

  it("makes no call while disabled", async () => {
    const bridge = installBridge({ get_customer: () => customerRow(1, "c") });
    mount(<Reader name="get_customer" args={{ id: 1 }} enabled={false} />);
    await act(async () => {});
    expect(bridge.calls).toHaveLength(0);
  });

  it("neither retries nor reports a failed read", async () => {
    const bridge = installBridge({
      list_items: () => {
        throw "database error: locked";
      },
    });
    mount(<Reader name="list_items" />);
    expect(await screen.findByText("list_items: nothing")).toBeTruthy();
    // Settled: a retry would keep the query fetching, however long it waited.
    await waitFor(() =>
      expect(queryClient.getQueryState(commandKey("list_items"))).toMatchObject({
        status: "error",
        fetchStatus: "idle",
      }),
    );
    expect(bridge.callsOf("list_items")).toHaveLength(1);
  });

  it("uses a result younger than 5 s without calling, and calls again for an older one", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let count = 0;
    const bridge = installBridge({ list_items: () => items(`v${++count}`) });
    const first = mount(<Reader name="list_items" />);
    expect(await screen.findByText("list_items: v1")).toBeTruthy();
    first.unmount();
    vi.advanceTimersByTime(4000);
    const second = mount(<Reader name="list_items" />);
    expect(screen.getByText("list_items: v1")).toBeTruthy();
    await act(async () => {});
    expect(bridge.callsOf("list_items")).toHaveLength(1);
    second.unmount();
    vi.advanceTimersByTime(2000);
    mount(<Reader name="list_items" />);
    // The old result shows at once while the new one is fetched.
    expect(screen.getByText("list_items: v1")).toBeTruthy();
    expect(await screen.findByText("list_items: v2")).toBeTruthy();
  });

  it("does not call again when the window regains focus", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const bridge = installBridge({ list_items: () => items("x") });
    mount(<Reader name="list_items" />);
    await screen.findByText("list_items: x");
    vi.advanceTimersByTime(10000);
    act(() => {
      window.dispatchEvent(new Event("visibilitychange"));
      window.dispatchEvent(new Event("focus"));
    });
    await act(async () => {});
    expect(bridge.callsOf("list_items")).toHaveLength(1);
  });
});

describe("invalidateAllQueries", () => {
  it("fetches again at once what a mounted screen reads, and only marks the rest", async () => {
    let count = 0;
    const bridge = installBridge({
      list_items: () => items(`v${++count}`),
      list_taxes: () => taxes("t"),
    });
    queryClient.setQueryData(commandKey("list_taxes"), taxes("cached"));
    mount(<Reader name="list_items" />);
    await screen.findByText("list_items: v1");
    let settled = false;
    await act(async () => {
      const done = invalidateAllQueries().then(() => (settled = true));
      // It settles only once the screen's read has come back.
      expect(settled).toBe(false);
      await done;
    });
    expect(queryClient.getQueryData(commandKey("list_items"))).toEqual(items("v2"));
    expect(await screen.findByText("list_items: v2")).toBeTruthy();
    expect(bridge.callsOf("list_taxes")).toHaveLength(0);
    await waitFor(() =>
      expect(queryClient.getQueryState(commandKey("list_taxes"))?.isInvalidated).toBe(true),
    );
  });
});
