// Injected at document start, before any page script: the page's only entry
// points into the program. Frozen so that no later script can replace them.
(() => {
  "use strict";
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tallyvane;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  // Taken now, before a page script could replace them.
  const fetchPage = window.fetch.bind(window);
  const Inflate = window.DecompressionStream;
  const PageResponse = window.Response;
  const responseText = Function.prototype.call.bind(PageResponse.prototype.text);
  const handlers = new Map(); // callback id -> the page's handler
  const subscriptions = new Map(); // event id -> callback id
  let nextCallback = 1;

  // Arguments and results travel as JSON text: passing objects through the
  // engine's value conversion would reorder their keys. A long result comes as a
  // number: its text waits in the shell, compressed, to be fetched once.
  function invoke(cmd, args) {
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String((error && error.message) || error));
    }
    return post(message).then(
      (reply) => (typeof reply === "number" ? fetchReply(reply) : JSON.parse(reply)),
      (error) => {
        throw error && typeof error.message === "string" ? error.message : String(error);
      },
    );
  }

  async function fetchReply(number) {
    const response = await fetchPage("/reply/" + number);
    if (!response.ok) throw "The reply of the command was lost";
    const inflated = new PageResponse(response.body.pipeThrough(new Inflate("deflate")));
    return JSON.parse(await responseText(inflated));
  }

  async function listen(event, handler) {
    const callback = nextCallback++;
    handlers.set(callback, handler);
    try {
      const eventId = await invoke("plugin:event|listen", {
        event,
        target: { kind: "Any" },
        handler: callback,
      });
      subscriptions.set(eventId, callback);
      return eventId;
    } catch (error) {
      handlers.delete(callback);
      throw error;
    }
  }

  async function unlisten(event, eventId) {
    const callback = subscriptions.get(eventId);
    subscriptions.delete(eventId);
    if (callback !== undefined) handlers.delete(callback);
    await invoke("plugin:event|unlisten", { event, eventId });
  }

  function deliver(callback, text) {
    const handler = handlers.get(callback);
    if (handler) handler(JSON.parse(text));
  }

  // Native message dialogs in place of the engine's own; confirm answers with a promise.
  function alertDialog(message) {
    invoke("plugin:dialog|message", { message: String(message), buttons: "Ok" }).catch(() => {});
  }
  function confirmDialog(message) {
    return invoke("plugin:dialog|message", { message: String(message), buttons: "OkCancel" }).then(
      (answer) => answer === true,
    );
  }

  const fix = (name, value) =>
    Object.defineProperty(window, name, {
      value: Object.freeze(value),
      writable: false,
      configurable: false,
      enumerable: false,
    });
  fix("__TALLYVANE__", { invoke, listen, unlisten });
  fix("__TALLYVANE_DELIVER__", deliver);
  window.alert = alertDialog;
  window.confirm = confirmDialog;
})();
