import { PageHeader } from "../components/PageHeader";

// Holds a route's place until its screen is built; it offers nothing to press.
export function ComingScreen({ title }: { title: string }) {
  return (
    <>
      <PageHeader title={title} />
      <p className="text-[13px] text-muted">This screen is not built yet.</p>
    </>
  );
}
