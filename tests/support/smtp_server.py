#!/usr/bin/python3
"""A local SMTP server for the tests (aiosmtpd; run by /usr/bin/python3).

Listens on 127.0.0.1 and prints one line "port=N" once it accepts connections.
Every message it takes is written to the mailbox folder as message-N.eml (the
bytes as received) and message-N.json (the envelope and the login); every
session step is appended to events.jsonl. It stops when its standard input
closes (when it is a pipe) or on SIGTERM.

  --dir DIR            the mailbox folder (created)
  --security MODE      plain (default), starttls or tls (implicit TLS)
  --cert F --key F     the server's certificate and key (PEM) for starttls/tls
  --user U --password P  the one account that logs in
  --refuse-auth        every login is refused (535 5.7.8)
  --mechanisms LIST    AUTH mechanisms offered, e.g. LOGIN (default PLAIN,LOGIN)
  --hide-auth          offer no AUTH at all
  --noop-reply TEXT    the reply to NOOP (default "250 OK")
  --refuse-mail        every MAIL FROM is refused (553 5.7.1)
  --refuse-rcpt ADDR   RCPT TO:<ADDR> is refused (550 5.1.1); may be given again
  --silent-at COMMAND  never answers MAIL, RCPT or DATA (the command itself, before
                       any message): the connection stays open and nothing more is said
  --silent-after-data  takes the message, then never answers its final dot
  --drip-after-data    takes the message, then answers its final dot with one
                       continued line ("250-") a second, never the last one
"""
import argparse
import asyncio
import json
import os
import signal
import stat
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult

ALL_MECHANISMS = ("PLAIN", "LOGIN")
# aiosmtpd warns about its own use of login_data on every login.
warnings.filterwarnings("ignore", category=DeprecationWarning)


class Mailbox:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.sessions = {}
        os.makedirs(folder, exist_ok=True)
        self.events = open(os.path.join(folder, "events.jsonl"), "a", buffering=1)

    def session_id(self, session):
        return self.sessions.setdefault(id(session), len(self.sessions) + 1)

    def event(self, session, kind, **fields):
        fields.update(event=kind, session=self.session_id(session))
        self.events.write(json.dumps(fields, sort_keys=True) + "\n")

    def store(self, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, f"message-{self.count}")
        login = getattr(session.auth_data, "login", None)
        # The envelope goes first: a test that sees the .eml sees both.
        with open(base + ".json.tmp", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "login": login.decode(errors="replace") if login else None,
                       "session": self.session_id(session)}, f)
        os.rename(base + ".json.tmp", base + ".json")
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".eml.tmp", base + ".eml")


class Handler:
    def __init__(self, mailbox, options):
        self.mailbox = mailbox
        self.options = options

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        tls = session.ssl is not None or self.options.security == "tls"
        self.mailbox.event(session, "ehlo", host=hostname, tls=tls)
        if self.options.hide_auth:
            responses = [r for r in responses if not r[4:].startswith("AUTH")]
        return responses

    async def handle_NOOP(self, server, session, envelope, arg):
        self.mailbox.event(session, "noop")
        return self.options.noop_reply

    async def silent_at(self, command):
        if self.options.silent_at == command:
            # A server gone quiet: the connection stays open and nothing more is said.
            await asyncio.get_running_loop().create_future()

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        self.mailbox.event(session, "mail", address=address)
        await self.silent_at("mail")
        if self.options.refuse_mail:
            return f"553 5.7.1 <{address}>: Sender address rejected: not owned by user"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        self.mailbox.event(session, "rcpt", address=address)
        await self.silent_at("rcpt")
        if address in self.options.refuse_rcpt:
            return f"550 5.1.1 <{address}>: Recipient address rejected: User unknown"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.mailbox.store(session, envelope)
        self.mailbox.event(session, "data", message=self.mailbox.count)
        if self.options.silent_after_data:
            # A server gone quiet: the connection stays open and nothing more is said.
            await asyncio.get_running_loop().create_future()
        while self.options.drip_after_data:
            await server.push("250-still working")
            await asyncio.sleep(1)
        return "250 Message accepted for delivery"

    async def handle_QUIT(self, server, session, envelope):
        self.mailbox.event(session, "quit")
        return "221 Bye"

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode(errors="replace")
        accepted = (not self.options.refuse_auth and self.options.user is not None
                    and auth_data.login == self.options.user.encode()
                    and auth_data.password == self.options.password.encode())
        self.mailbox.event(session, "auth", mechanism=mechanism, login=login, success=accepted)
        if accepted:
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)


class Server(SMTP):
    """aiosmtpd's server, which can also go quiet on the DATA command itself."""

    def __init__(self, handler, **kwargs):
        super().__init__(handler, **kwargs)
        self.tallyvane_handler = handler

    async def smtp_DATA(self, arg):
        self.tallyvane_handler.mailbox.event(self.session, "data_command")
        await self.tallyvane_handler.silent_at("data")
        await super().smtp_DATA(arg)

    def connection_lost(self, error):
        if self.session is not None:
            self.tallyvane_handler.mailbox.event(self.session, "closed")
        super().connection_lost(error)


def tls_context(options):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    return context


async def serve(options):
    mailbox = Mailbox(options.dir)
    handler = Handler(mailbox, options)
    offered = [m.strip().upper() for m in options.mechanisms.split(",") if m.strip()]
    context = tls_context(options) if options.security in ("starttls", "tls") else None
    kwargs = dict(
        hostname="tallyvane-test-smtp",
        authenticator=handler.authenticate,
        auth_require_tls=options.security == "starttls",
        auth_exclude_mechanism=[m for m in ALL_MECHANISMS if m not in offered],
        data_size_limit=64 * 1024 * 1024,
        enable_SMTPUTF8=True,
    )
    if options.security == "starttls":
        kwargs["tls_context"] = context
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: Server(handler, **kwargs), host="127.0.0.1", port=options.port,
        ssl=context if options.security == "tls" else None)
    print(f"port={server.sockets[0].getsockname()[1]}", flush=True)

    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, lambda: stop.done() or stop.set_result(None))
    if stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode):
        # A caller that holds a pipe ends the server by closing it, even if it dies.
        loop.add_reader(sys.stdin.fileno(),
                        lambda: os.read(sys.stdin.fileno(), 4096) or stop.done()
                        or stop.set_result(None))
    await stop
    server.close()


def main():
    parser = argparse.ArgumentParser(description="Local SMTP server for the tests")
    parser.add_argument("--dir", required=True)
    parser.add_argument("--security", choices=("plain", "starttls", "tls"), default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--refuse-auth", action="store_true")
    parser.add_argument("--mechanisms", default="PLAIN,LOGIN")
    parser.add_argument("--hide-auth", action="store_true")
    parser.add_argument("--noop-reply", default="250 OK")
    parser.add_argument("--refuse-mail", action="store_true")
    parser.add_argument("--refuse-rcpt", action="append", default=[])
    parser.add_argument("--silent-at", choices=("mail", "rcpt", "data"))
    parser.add_argument("--silent-after-data", action="store_true")
    parser.add_argument("--drip-after-data", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    options = parser.parse_args()
    if options.security != "plain" and not (options.cert and options.key):
        parser.error("--security starttls and tls need --cert and --key")
    asyncio.run(serve(options))


if __name__ == "__main__":
    main()
