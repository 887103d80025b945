import { Spinner } from "./Spinner";

export function LoadingBlock() {
  return (
    <div
      className="flex h-40 w-full items-center justify-center"
      role="status"
      aria-label="Loading"
    >
      <Spinner className="size-5" />
    </div>
  );
}
