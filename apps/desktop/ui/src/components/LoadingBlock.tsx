export function LoadingBlock() {
  return (
    <div className="flex h-full w-full items-center justify-center py-12" role="status">
      <div
        className="h-6 w-6 animate-spin rounded-full border-2 border-[var(--border)] border-t-brand-600"
        aria-label="Loading"
      />
    </div>
  );
}
