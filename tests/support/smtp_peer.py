#!/usr/bin/env python3
"""A real SMTP server for the tests (aiosmtpd): STARTTLS required, AUTH PLAIN/LOGIN when asked.

Each message received is parsed with Python's own email package and written as JSON to the
output folder (1.json, 2.json, ...): envelope, decoded headers, the text body and the attachments.
Prints "READY" when it accepts connections and runs until it is terminated.
"""
import argparse
import json
import os
import ssl
import sys
import time
from email import message_from_bytes, policy

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = message_from_bytes(envelope.original_content or envelope.content, policy=policy.default)
        body = msg.get_body(preferencelist=("plain",))
        attachments = []
        for part in msg.iter_attachments():
            payload = part.get_payload(decode=True) or b""
            attachments.append({"filename": part.get_filename(), "size": len(payload),
                                "content": payload.decode("utf-8", "replace")})
        auth = session.auth_data
        if isinstance(auth, LoginPassword):
            auth = auth.login.decode()
        self.count += 1
        data = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "raw_headers": (envelope.original_content or envelope.content)
            .split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
            "body": body.get_content() if body is not None else "",
            "attachments": attachments,
            "auth_user": auth,
            "tls": session.ssl is not None,
        }
        path = os.path.join(self.out, "%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False)
        os.replace(path + ".tmp", path)
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--auth", default="", help="user:password; empty: no authentication")
    ap.add_argument("--no-tls", action="store_true", help="offer no STARTTLS at all")
    args = ap.parse_args()

    user, _, password = args.auth.partition(":")

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
            and auth_data.password.decode() == password
        return AuthResult(success=ok, auth_data=auth_data if ok else None)

    context = None
    if not args.no_tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    controller = Controller(
        Handler(args.out), hostname="127.0.0.1", port=args.port,
        tls_context=context, require_starttls=not args.no_tls,
        authenticator=authenticator if args.auth else None,
        auth_required=bool(args.auth), auth_require_tls=True)
    controller.start()
    print("READY", flush=True)
    try:
        while True:
            time.sleep(3600)
    finally:
        controller.stop()


if __name__ == "__main__":
    sys.exit(main())
