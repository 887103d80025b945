import { afterAll } from "vitest";

// A toast being dismissed removes itself on a 200 ms timer; let it fire while
// the test file's window still exists, or it throws after the environment is gone.
afterAll(() => new Promise((resolve) => setTimeout(resolve, 300)));
