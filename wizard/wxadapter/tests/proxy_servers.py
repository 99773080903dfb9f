"""Proxies for the window test, on a free port of 127.0.0.1 (written to
PORT_FILE once listening); each appends what it saw to LOG.

  proxy_servers.py http PORT_FILE LOG
      An HTTP proxy: logs each request line (absolute form) and answers it
      itself with the registration server's success marker.
  proxy_servers.py socks4 PORT_FILE LOG
      A SOCKS 4 server: logs "CONNECT address:port user" for each request,
      grants it, relays the connection to that address (127.0.0.1 only)
      and logs the request line that went through.
  proxy_servers.py socks4-refuse PORT_FILE LOG
      A SOCKS 4 server that logs each request and refuses it (reply code 91).
"""
import socket
import socketserver
import struct
import sys
import threading

mode, port_file, log_file = sys.argv[1:4]
log_lock = threading.Lock()


def log(line):
    with log_lock, open(log_file, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def read_until(connection, end, limit=65536):
    data = b""
    while not data.endswith(end) and len(data) < limit:
        chunk = connection.recv(1)
        if not chunk:
            break
        data += chunk
    return data


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


class HttpProxy(socketserver.BaseRequestHandler):
    def handle(self):
        head = read_until(self.request, b"\r\n\r\n")
        log(head.split(b"\r\n", 1)[0].decode("latin-1"))
        body = b"RESULT1=SUCCESS\r\n"
        self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n%s"
                             % (len(body), body))


class Socks4(socketserver.BaseRequestHandler):
    def handle(self):
        head = read_exactly(self.request, 8)
        head += read_until(self.request, b"\0", 1024)
        if len(head) < 9 or head[0] != 4 or head[1] != 1:
            log("bad request %r" % head)
            return
        port, = struct.unpack(">H", head[2:4])
        address = socket.inet_ntoa(head[4:8])
        log("CONNECT %s:%d %s" % (address, port, head[8:-1].decode("latin-1")))
        if mode == "socks4-refuse" or not address.startswith("127."):
            self.request.sendall(b"\0\x5b" + b"\0" * 6)
            return
        with socket.create_connection((address, port), timeout=30) as upstream:
            self.request.sendall(b"\0\x5a" + b"\0" * 6)
            request = read_until(self.request, b"\r\n\r\n")
            log(request.split(b"\r\n", 1)[0].decode("latin-1"))
            upstream.sendall(request)
            while True:
                chunk = upstream.recv(4096)
                if not chunk:
                    break
                self.request.sendall(chunk)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), HttpProxy if mode == "http" else Socks4)
with open(port_file, "w", encoding="utf-8") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()
