import {
  createContext,
  startTransition,
  useContext,
  useEffect,
  useLayoutEffect,
  useState,
  type ReactNode,
} from "react";

// The page has no address bar: every route lives in the hash, "#/path?query".
export interface Route {
  path: string;
  segments: string[];
  query: URLSearchParams;
}

export function parseHash(hash: string): Route {
  const text = hash.startsWith("#") ? hash.slice(1) : hash;
  const [pathPart, queryPart = ""] = text.split("?");
  const path = pathPart === "" ? "/" : pathPart;
  return {
    path,
    segments: path.split("/").filter((part) => part !== ""),
    query: new URLSearchParams(queryPart),
  };
}

export function readLocation(): Route {
  return parseHash(window.location.hash);
}

function decode(part: string): string {
  try {
    return decodeURIComponent(part);
  } catch {
    return part;
  }
}

export function matchRoute(pattern: string, path: string): Record<string, string> | null {
  const want = pattern.split("/").filter((part) => part !== "");
  const have = path.split("/").filter((part) => part !== "");
  if (want.length !== have.length) return null;
  const params: Record<string, string> = {};
  for (let index = 0; index < want.length; index++) {
    if (want[index].startsWith(":")) params[want[index].slice(1)] = decode(have[index]);
    else if (want[index] !== have[index]) return null;
  }
  return params;
}

// Both forms fire a hash-change event; replacing adds no history entry.
export function navigate(path: string, options: { replace?: boolean } = {}): void {
  const hash = "#" + path;
  if (window.location.hash === hash) return;
  if (options.replace) window.location.replace(hash);
  else window.location.hash = hash;
}

export function goBack(fallback = "/"): void {
  if (window.history.length > 1) window.history.back();
  else navigate(fallback);
}

const RouteContext = createContext<Route | null>(null);

export function useRoute(): Route {
  const route = useContext(RouteContext);
  if (!route) throw new Error("useRoute outside HashRouter");
  return route;
}

// Each route's screen starts at the top of the main area, set in the commit that shows it:
// standing before the screen, this runs before the screen's own layout effects read where
// the main area is scrolled.
function MainAreaAtTop({ route }: { route: Route }) {
  useLayoutEffect(() => {
    const main = document.getElementById("main-scroll");
    if (main) main.scrollTop = 0;
  }, [route]);
  return null;
}

export function HashRouter({ children }: { children: ReactNode }) {
  const [route, setRoute] = useState(readLocation);
  useEffect(() => {
    // A route changes in a transition: the screen on view stays until the next one can be
    // shown whole, so a screen whose code is still loading never empties the main area.
    const changed = () => startTransition(() => setRoute(readLocation()));
    window.addEventListener("hashchange", changed);
    return () => window.removeEventListener("hashchange", changed);
  }, []);
  return (
    <RouteContext.Provider value={route}>
      <MainAreaAtTop route={route} />
      {children}
    </RouteContext.Provider>
  );
}
