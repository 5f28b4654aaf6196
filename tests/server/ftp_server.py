#!/usr/bin/python3
"""The FTP server of the tests and the demo (pyftpdlib) on 127.0.0.1 on a
free port. Every user name of letters, digits, "_" and "-" logs in with the
shared password and gets a login folder of its own under ROOT (made on the
first login), so tests running in parallel never share a folder.

    ftp_server.py ROOT PORT_FILE PASSWORD
"""
import os
import re
import sys

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, port_file, password = sys.argv[1], sys.argv[2], sys.argv[3]


class PerUserAuthorizer(DummyAuthorizer):
    def validate_authentication(self, username, pw, handler):
        if pw != password or not re.fullmatch(r"[A-Za-z0-9_-]{1,64}", username or ""):
            raise AuthenticationFailed("Authentication failed.")
        if not self.has_user(username):
            home = os.path.join(root, username)
            os.makedirs(home, exist_ok=True)
            self.add_user(username, pw, home, perm="elradfmwMT")


handler = FTPHandler
handler.authorizer = PerUserAuthorizer()
handler.banner = "borvik test ftp"
server = FTPServer(("127.0.0.1", 0), handler)
server.max_cons = 256
port = server.socket.getsockname()[1]
tmp = port_file + ".tmp"
with open(tmp, "w") as f:
    f.write("%d\n" % port)
os.rename(tmp, port_file)
server.serve_forever()
