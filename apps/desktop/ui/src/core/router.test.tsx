import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { goBack, HashRouter, matchRoute, navigate, parseHash, useRoute } from "./router";
import { chooseRoute, DASHBOARD } from "./routes";

function hashChanged() {
  return new Promise<void>((resolve) =>
    window.addEventListener("hashchange", () => resolve(), { once: true }),
  );
}

afterEach(() => {
  cleanup();
  window.location.hash = "";
});

describe("parseHash", () => {
  it.each([
    ["", "/", [], ""],
    ["#", "/", [], ""],
    ["#/", "/", [], ""],
    ["#/customers/12", "/customers/12", ["customers", "12"], ""],
    [
      "#/documents/new?kind=quote&customer=4",
      "/documents/new",
      ["documents", "new"],
      "kind=quote&customer=4",
    ],
    ["#/x?a=1?b=2", "/x", ["x"], "a=1"],
    ["#//invoices//", "//invoices//", ["invoices"], ""],
  ])("reads %j", (hash, path, segments, query) => {
    const route = parseHash(hash);
    expect(route.path).toBe(path);
    expect(route.segments).toEqual(segments);
    expect(route.query.toString()).toBe(query);
  });

  it("decodes the query by the URL rules and keeps only a key's first value", () => {
    const { query } = parseHash("#/customers?search=a+b%26c&tab=email&tab=taxes");
    expect(query.get("search")).toBe("a b&c");
    expect(query.get("tab")).toBe("email");
  });
});

describe("matchRoute", () => {
  it.each([
    ["/documents/:id", "/documents/5", { id: "5" }],
    ["/documents/:id", "/documents/5/", { id: "5" }],
    ["/documents/:id/edit", "/documents/7/edit", { id: "7" }],
    ["/customers/:id", "/customers/a%20b", { id: "a b" }],
    ["/customers/:id", "/customers/100%", { id: "100%" }],
    ["/documents/:id", "/documents", null],
    ["/documents/:id", "/documents/5/edit", null],
    ["/documents/:id", "/Documents/5", null],
    ["/items", "/items", {}],
  ])("matches %s against %s", (pattern, path, params) => {
    expect(matchRoute(pattern, path)).toEqual(params);
  });
});

describe("the route table", () => {
  it.each(["/", "/nowhere", "/invoices/"])("gives %s the dashboard", (path) => {
    const chosen = chooseRoute(parseHash("#" + path));
    expect(chosen.row).toBe(DASHBOARD);
    expect(chosen.key).toBe("dashboard");
  });

  it.each([
    ["/documents/new", "/documents/new", NaN],
    ["/documents/5", "/documents/:id", 5],
    ["/documents/5/", "/documents/:id", 5],
    ["/documents/9/edit", "/documents/:id/edit", 9],
    ["/recurring/new", "/recurring/new", NaN],
    ["/recurring/7", "/recurring/:id", 7],
    ["/customers/5", "/customers/:id", 5],
  ])("reads %s as %s with id %s", (path, pattern, id) => {
    const chosen = chooseRoute(parseHash("#" + path));
    expect(chosen.row.pattern).toBe(pattern);
    expect(chosen.id).toBe(id);
  });

  it("builds a screen anew exactly when its id or, for a new document, its query changes", () => {
    const key = (hash: string) => chooseRoute(parseHash(hash)).key;
    expect(key("#/documents/new?kind=quote")).not.toBe(key("#/documents/new?kind=invoice"));
    expect(key("#/documents/4")).not.toBe(key("#/documents/5"));
    expect(key("#/documents/4")).toBe(key("#/documents/4/"));
    expect(key("#/customers?new=1")).toBe(key("#/customers"));
    // One list screen for the three kinds: moving between them keeps its search and dates.
    expect(key("#/invoices")).toBe(key("#/quotes"));
    expect(key("#/quotes")).toBe(key("#/credit-notes"));
    expect(key("#/invoices")).not.toBe(key("#/customers"));
    expect(key("#/settings?tab=email")).toBe(key("#/settings?tab=taxes"));
    // A statement for another customer starts over with that customer's currency.
    expect(key("#/statements?customer=5")).not.toBe(key("#/statements?customer=6"));
    expect(key("#/recurring/new")).not.toBe(key("#/recurring/4"));
  });
});

describe("navigation", () => {
  function Where() {
    const route = useRoute();
    return <p>at {route.path + (route.query.size ? "?" + route.query : "")}</p>;
  }

  it("follows every hash change and scrolls the main area back to the top", async () => {
    render(
      <HashRouter>
        <div id="main-scroll" style={{ height: 10, overflow: "auto" }}>
          <Where />
        </div>
      </HashRouter>,
    );
    expect(screen.getByText("at /")).toBeTruthy();
    const main = document.getElementById("main-scroll")!;
    main.scrollTop = 300;
    const changed = hashChanged();
    act(() => navigate("/settings?tab=email"));
    await act(() => changed);
    expect(screen.getByText("at /settings?tab=email")).toBeTruthy();
    expect(main.scrollTop).toBe(0);
  });

  it("replaces the history entry when asked and adds one otherwise", async () => {
    const start = window.history.length;
    let changed = hashChanged();
    navigate("/invoices");
    await changed;
    expect(window.history.length).toBe(start + 1);
    changed = hashChanged();
    navigate("/onboarding", { replace: true });
    await changed;
    expect(window.location.hash).toBe("#/onboarding");
    expect(window.history.length).toBe(start + 1);
  });

  it("changes nothing when the hash already holds the path", () => {
    window.location.hash = "#/items";
    const start = window.history.length;
    navigate("/items");
    expect(window.history.length).toBe(start);
  });

  it.each([
    [3, "back", ""],
    [1, "fallback", "#/items"],
  ])("with %i history entries goes %s", (entries, _way, hash) => {
    vi.spyOn(window.history, "length", "get").mockReturnValue(entries);
    const back = vi.spyOn(window.history, "back").mockImplementation(() => {});
    goBack("/items");
    expect(back).toHaveBeenCalledTimes(entries > 1 ? 1 : 0);
    expect(window.location.hash).toBe(hash);
    vi.restoreAllMocks();
  });
});
