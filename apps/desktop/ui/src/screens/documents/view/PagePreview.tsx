import { Spinner } from "../../../components/Spinner";

export interface PagePreviewProps {
  pages: readonly string[] | null | undefined;
  loading: boolean;
}

// The rendered pages of a document or statement, one under another; a framed sheet with a
// spinner until they are there.
export function PagePreview({ pages, loading }: PagePreviewProps) {
  if (loading || !pages)
    return (
      <div
        data-testid="page-placeholder"
        className="surface flex aspect-[1/1.414] w-full items-center justify-center rounded-lg border border-app shadow-xs"
      >
        <Spinner className="size-6" />
      </div>
    );
  return (
    <div className="flex flex-col gap-4">
      {pages.map((page, index) => (
        <img
          key={index}
          src={page}
          alt={`Page ${index + 1}`}
          draggable={false}
          className="w-full rounded-lg border border-app bg-white shadow-sm"
        />
      ))}
    </div>
  );
}
