import { Spinner } from "../../../components/Spinner";

export interface PagePreviewProps {
  pages: readonly string[] | null | undefined;
  loading: boolean;
  // Why the pages could not be drawn; shown on the sheet in place of pages or a spinner.
  error?: string | null;
}

// The rendered pages of a document or statement, one under another; a framed sheet with a
// spinner until they are there, or with the reason they will not come. Each page is decoded
// away from the page's thread, so the first is painted while the later ones still decode.
export function PagePreview({ pages, loading, error }: PagePreviewProps) {
  if (error || loading || !pages)
    return (
      <div
        data-testid="page-placeholder"
        className="surface flex aspect-[1/1.414] w-full items-center justify-center rounded-lg border border-app p-6 shadow-xs"
      >
        {error ? (
          <p role="alert" className="text-center text-[13px] text-danger">
            {error}
          </p>
        ) : (
          <Spinner className="size-6" />
        )}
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
          decoding="async"
          className="w-full rounded-lg border border-app bg-white shadow-sm"
        />
      ))}
    </div>
  );
}
