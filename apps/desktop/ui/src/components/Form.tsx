import type { ComponentPropsWithRef } from "react";

// Enter in a field of a form presses the form's submit button, as in any desktop form:
// the browser clicks the first button marked `type="submit"`, whose own click handler
// saves. It does so nowhere in a text area and never on a disabled button. The form itself
// is never sent anywhere, and a held Enter repeats its key, which must not save again.
export function Form({ onKeyDown, children, ...rest }: ComponentPropsWithRef<"form">) {
  return (
    <form
      // The screens check their own fields; the browser's bubbles would block the save.
      noValidate
      {...rest}
      onSubmit={(event) => event.preventDefault()}
      onKeyDown={(event) => {
        if (event.key === "Enter" && event.repeat && !(event.target instanceof HTMLTextAreaElement))
          event.preventDefault();
        onKeyDown?.(event);
      }}
    >
      {children}
    </form>
  );
}
