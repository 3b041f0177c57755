"""The request handler the Python test servers start from: HTTP/1.1 with
keep-alive, no delayed small writes (a test's short answers would otherwise
wait for the peer's acknowledgement) and no request log on stderr."""
import socket
from http.server import BaseHTTPRequestHandler


class QuietHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        try:
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError:
            pass

    def log_message(self, *args):
        pass
