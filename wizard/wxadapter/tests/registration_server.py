"""A registration server for the window test: answers every GET with the
success marker and appends each request line to REQUESTS; a request for a
path below /hold/ gets its answer only after a minute, so that the test
can cancel it; requests are served on threads of their own, so a held one
stops no other. Listens on a free port of 127.0.0.1 and writes the port to PORT_FILE once it listens.
Usage: registration_server.py PORT_FILE REQUESTS"""
import http.server
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[2], "a", encoding="utf-8") as requests:
            requests.write(self.requestline + "\n")
        if self.path.startswith("/hold/"):
            time.sleep(60)
        body = b"RESULT1=SUCCESS\r\n"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except BrokenPipeError:
            pass  # the customer cancelled while the answer was held

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer.daemon_threads = True
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1], "w", encoding="utf-8") as port_file:
    port_file.write(str(server.server_address[1]))
server.serve_forever()
