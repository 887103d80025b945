import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { DataTable, WINDOW_FROM, type DataColumn } from "./DataTable";

interface Row {
  id: number;
  number: string;
  note: string;
}

const rowsOf = (count: number): Row[] =>
  Array.from({ length: count }, (_, index) => ({
    id: index + 1,
    number: `INV-${index + 1}`,
    note: `A note long enough to be cut in a narrow column, row ${index + 1}`,
  }));

const columns: DataColumn<Row>[] = [
  { key: "number", header: "Number", cell: (row) => row.number, width: "8rem", truncate: true },
  { key: "note", header: "Note", cell: (row) => row.note, className: "text-muted" },
  { key: "id", header: "Id", cell: (row) => row.id, align: "right" },
];

const bodyRows = () => [...document.querySelectorAll("tbody tr")];
const numbers = () => bodyRows().map((row) => row.querySelector("td")?.textContent);

// jsdom lays nothing out: for one test the box is given a height and every row one line's.
function layOut() {
  const sizes = [
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (
      this: HTMLElement,
    ) {
      return this.dataset.testid === "box" ? 400 : 0;
    }),
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (
      this: HTMLElement,
    ) {
      return this.tagName === "TR" ? 41 : 0;
    }),
  ];
  onTestFinished(() => sizes.forEach((spy) => spy.mockRestore()));
}

// The window follows a scroll at the next animation frame: the clock is the test's.
function ownFrames() {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"],
  });
  onTestFinished(() => {
    vi.useRealTimers();
  });
}

function scrollTo(box: HTMLElement, top: number) {
  act(() => {
    box.scrollTop = top;
    fireEvent.scroll(box);
    vi.advanceTimersToNextFrame();
  });
}

// A frame of a steady scroll lays out no more new rows than this.
const NEW_ROWS_A_FRAME = 8;

afterEach(cleanup);

describe("DataTable", () => {
  it("draws every row of a short list in the body, in order, under its header", () => {
    render(<DataTable columns={columns} rows={rowsOf(3)} rowKey={(row) => row.id} />);
    expect(screen.getAllByRole("columnheader").map((cell) => cell.textContent)).toEqual([
      "Number",
      "Note",
      "Id",
    ]);
    expect(numbers()).toEqual(["INV-1", "INV-2", "INV-3"]);
    expect(document.querySelectorAll("thead tr, tfoot tr")).toHaveLength(1);
    const cell = screen.getByText("3");
    expect(cell.className).toContain("text-right");
  });

  it("cuts a text column to one line and shows the whole text on hover", () => {
    render(<DataTable columns={columns} rows={rowsOf(1)} rowKey={(row) => row.id} />);
    const number = screen.getByText("INV-1");
    expect(number.className).toContain("truncate");
    expect(number.getAttribute("title")).toBe("INV-1");
    expect(screen.getByText(/^A note/).getAttribute("title")).toBeNull();
  });

  it("shows its empty state in place of the table, and the table once rows come", () => {
    const { rerender } = render(
      <DataTable columns={columns} rows={[]} rowKey={(row) => row.id} empty={<p>Nothing</p>} />,
    );
    expect(screen.getByText("Nothing")).toBeTruthy();
    expect(document.querySelector("table")).toBeNull();
    rerender(
      <DataTable columns={columns} rows={rowsOf(2)} rowKey={(row) => row.id} empty="Nothing" />,
    );
    expect(screen.queryByText("Nothing")).toBeNull();
    expect(numbers()).toEqual(["INV-1", "INV-2"]);
  });

  it("opens a row by a click anywhere in it", () => {
    const open = vi.fn();
    render(
      <DataTable columns={columns} rows={rowsOf(2)} rowKey={(row) => row.id} onRowClick={open} />,
    );
    fireEvent.click(screen.getByText(/row 2$/));
    expect(open).toHaveBeenCalledWith(expect.objectContaining({ id: 2 }));
  });

  it("puts only the rows near the view of a long list into the document", () => {
    ownFrames();
    layOut();
    const count = 10_000;
    render(
      <DataTable
        columns={columns}
        rows={rowsOf(count)}
        rowKey={(row) => row.id}
        scroll="self"
        data-testid="box"
      />,
    );
    expect(count).toBeGreaterThan(WINDOW_FROM);
    const drawn = bodyRows().length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(100);
    expect(numbers()[0]).toBe("INV-1");
    // The foot's spacer stands for every row not drawn, so the box scrolls the whole list.
    const spacer = document.querySelector<HTMLElement>("tfoot tr");
    expect(Number.parseFloat(spacer?.style.height ?? "0")).toBeGreaterThan((count - drawn) * 30);

    const box = screen.getByTestId("box");
    scrollTo(box, 41 * 5000);
    expect(numbers()).toContain("INV-5001");
    expect(numbers()).not.toContain("INV-1");
    expect(bodyRows().length).toBeLessThan(100);
    // Above the rows drawn, a spacer in the head stands for those scrolled past.
    expect(document.querySelectorAll("thead tr")).toHaveLength(2);
  });

  it.each([
    ["down", 0, 3],
    ["up", 41 * 3000, -3],
    ["down fast", 0, 7],
  ])(
    "keeps the view drawn while scrolling %s, adding few rows a frame",
    (_, from, rowsPerFrame) => {
      ownFrames();
      layOut();
      render(
        <DataTable
          columns={columns}
          rows={rowsOf(10_000)}
          rowKey={(row) => row.id}
          scroll="self"
          data-testid="box"
        />,
      );
      const box = screen.getByTestId("box");
      scrollTo(box, from);
      act(() => vi.advanceTimersByTime(200));
      let before = new Set(numbers());
      let changes = 0;
      for (let frame = 1; frame <= 120; frame++) {
        const top = from + frame * rowsPerFrame * 41;
        scrollTo(box, top);
        const now = numbers();
        const added = now.filter((number) => !before.has(number)).length;
        expect(added).toBeLessThanOrEqual(NEW_ROWS_A_FRAME);
        if (added > 0) changes++;
        // The header row is 0 px here: row i (from 0) covers [41 i, 41 i + 41).
        const first = Math.floor(top / 41);
        const last = Math.floor((top + 399) / 41);
        for (const index of [first, last]) expect(now).toContain(`INV-${index + 1}`);
        before = new Set(now);
      }
      // The window moves a block at a time, not with every row.
      expect(changes).toBeLessThanOrEqual(
        Math.ceil((120 * Math.abs(rowsPerFrame)) / NEW_ROWS_A_FRAME) + 2,
      );
    },
  );

  it("draws a new list's rows in view first and the blocks around them soon after", () => {
    ownFrames();
    layOut();
    const table = (rows: Row[]) => (
      <DataTable
        columns={columns}
        rows={rows}
        rowKey={(row) => row.id}
        scroll="self"
        data-testid="box"
      />
    );
    const { rerender } = render(table(rowsOf(10_000)));
    const box = screen.getByTestId("box");
    scrollTo(box, 41 * 5000);
    // The view shows ten rows; the blocks around it hold a view more on each side.
    expect(bodyRows().length).toBeGreaterThanOrEqual(30);

    rerender(table(rowsOf(10_000).reverse()));
    expect(bodyRows().length).toBeLessThanOrEqual(11);
    expect(numbers()).toContain("INV-5000");
    act(() => vi.advanceTimersByTime(149));
    expect(bodyRows().length).toBeLessThanOrEqual(11);
    act(() => vi.advanceTimersByTime(1));
    expect(bodyRows().length).toBeGreaterThanOrEqual(30);
    expect(numbers()).toContain("INV-5000");

    // A scroll does not wait for the timer.
    rerender(table(rowsOf(10_000)));
    scrollTo(box, 41 * 6000);
    expect(bodyRows().length).toBeGreaterThanOrEqual(30);
    expect(numbers()).toContain("INV-6001");
  });
});
