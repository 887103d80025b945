import { PageHeader } from "../components/PageHeader";

// What stands where a screen or a part of one is not built yet; it offers nothing to press.
export function ComingNote() {
  return <p className="text-[13px] text-muted">This screen is not built yet.</p>;
}

// Holds a route's place until its screen is built.
export function ComingScreen({ title }: { title: string }) {
  return (
    <>
      <PageHeader title={title} />
      <ComingNote />
    </>
  );
}
