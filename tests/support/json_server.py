"""A server of one JSON reply on the loopback address, for the tests that point a client at
a registry or a release feed of their own."""
import contextlib
import http.server
import threading


@contextlib.contextmanager
def json_server(status, body):
    """Answers every GET with `status` and the JSON bytes `body`; gives the server's root URL,
    and stops it on the way out."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()
