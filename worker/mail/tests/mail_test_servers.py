#!/usr/bin/python3
"""Real mail servers for the mail tests, on free loopback ports, in a scratch folder.

    mail_test_servers.py <folder>
    mail_test_servers.py --run <command> [<arguments>]

The second form starts the servers in a scratch folder, runs the command with the folder in
the environment variable TIDORA_MAIL_SERVERS, stops the servers and answers the command's
exit code (the Windows tests under Wine reach the servers this way; Wine is told to prefer
the Simple MAPI stand-in MAPI32.DLL where one lies beside the program). Without dovecot or
aiosmtpd the script ends with exit code 3 and names what is missing.

Starts, and stops again on SIGTERM or SIGINT:
  - dovecot (POP3, with STLS over a test-CA certificate for 127.0.0.1), users from a
    passwd file (user1 .. user30, password "secret<n>"), maildirs <folder>/mail/<user>;
  - an SMTP server of ours on aiosmtpd: STARTTLS with the same certificate, AUTH PLAIN
    (the POP3 users, also without TLS), delivery of every accepted message to the maildir
    of each recipient "<user>@example.org" and a record of it in <folder>/received:
    <n>.eml (the data as received) and <n>.meta (lines from=, to=, auth=, tls=, port=, peer=);
  - a second SMTP port without STARTTLS (credentials there travel in clear);
  - a fault proxy in front of dovecot that can cut a connection (see faults below).
When everything listens it writes "READY smtp=<p> smtp_plain=<p> pop3=<p> pop3_proxy=<p>"
to standard output and to <folder>/ports.

Faults: <folder>/faults.json, read anew for every command and connection, may hold
    {"smtp": {"<VERB>": "<reply line>"}}           answer that command with the reply
    {"smtp_drop_after_data_bytes": n}              close the connection after n bytes of DATA
    {"smtp_hang_after_data": true}                 take DATA and never answer (and write
                                                   <folder>/hanging)
    {"smtp_hang_after_data_count": n}              the same once n mails were accepted
    {"pop3_cut_after_retr_bytes": n}               proxy: close n server bytes after a RETR
    {"pop3_drop_on_quit": true}                    proxy: close when the client sends QUIT
"""
import asyncio
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

try:
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
except ImportError:
    sys.stderr.write("missing: python3-aiosmtpd (scripts/deps.sh installs it)\n")
    sys.exit(3)

HERE = os.path.dirname(os.path.abspath(__file__))
TESTDATA = os.path.join(HERE, "..", "..", "..", "testdata", "mail")
USERS = {"user%d" % i: "secret%d" % i for i in range(1, 31)}
DOMAIN = "example.org"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def faults(folder):
    try:
        with open(os.path.join(folder, "faults.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def mail_owner():
    """The uid and gid the maildirs belong to: dovecot serves no mail as root."""
    if os.getuid() != 0:
        return os.getuid(), os.getgid()
    import pwd
    entry = pwd.getpwnam("dovecot")
    return entry.pw_uid, entry.pw_gid


def own(path):
    uid, gid = mail_owner()
    if os.getuid() == 0:
        os.chown(path, uid, gid)


def deliver(folder, recipient, data):
    local, _, domain = recipient.partition("@")
    if domain.lower() != DOMAIN or local not in USERS:
        return
    box = os.path.join(folder, "mail", local)
    for sub in ("", "tmp", "new", "cur"):
        path = os.path.join(box, sub)
        if not os.path.isdir(path):
            os.makedirs(path, exist_ok=True)
            own(path)
    name = "%d.%d_%d.tidoratest" % (time.time(), os.getpid(), time.perf_counter_ns())
    tmp = os.path.join(box, "tmp", name)
    with open(tmp, "wb") as f:
        f.write(data)
    own(tmp)
    os.rename(tmp, os.path.join(box, "new", name))


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        f = faults(self.folder)
        hang_after = f.get("smtp_hang_after_data_count")
        received = os.path.join(self.folder, "received")
        taken = len([n for n in os.listdir(received) if n.endswith(".meta")]) if os.path.isdir(received) else 0
        if f.get("smtp_hang_after_data") or (hang_after is not None and taken >= hang_after):
            open(os.path.join(self.folder, "hanging"), "w").close()
            await asyncio.sleep(3600)
        reply = f.get("smtp", {}).get("DATA_END")
        if reply:
            return reply
        data = envelope.original_content or envelope.content
        if isinstance(data, str):
            data = data.encode("latin-1")
        auth = session.auth_data.login.decode() if session.authenticated and session.auth_data else ""
        meta = "from=%s\nto=%s\nauth=%s\ntls=%d\nport=%d\npeer=%d\n" % (
            envelope.mail_from, ",".join(envelope.rcpt_tos), auth, 1 if session.ssl is not None else 0,
            server.transport.get_extra_info("sockname")[1], session.peer[1])
        with self.lock:
            received = os.path.join(self.folder, "received")
            os.makedirs(received, exist_ok=True)
            self.count = getattr(self, "count", 0) + 1
            base = os.path.join(received, "%06d" % self.count)
            with open(base + ".eml", "wb") as out:
                out.write(data)
            with open(base + ".meta", "w") as out:
                out.write(meta)
            for r in envelope.rcpt_tos:
                deliver(self.folder, r, data)
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword):
        user = auth_data.login.decode()
        if USERS.get(user) == auth_data.password.decode():
            return AuthResult(success=True, auth_data=auth_data)
    return AuthResult(success=False, handled=False)


class FaultySMTP(SMTP):
    """SMTP with the reply and drop faults of faults.json."""

    def __init__(self, handler, folder, **kw):
        super().__init__(handler, **kw)
        self.folder = folder

    async def push(self, status):
        await super().push(status)

    async def _handle_client(self):
        await super()._handle_client()

    async def smtp_EHLO(self, arg):
        reply = faults(self.folder).get("smtp", {}).get("EHLO")
        if reply:
            await self.push(reply)
            return
        await super().smtp_EHLO(arg)

    async def smtp_MAIL(self, arg):
        reply = faults(self.folder).get("smtp", {}).get("MAIL")
        if reply:
            await self.push(reply)
            return
        await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        reply = faults(self.folder).get("smtp", {}).get("RCPT")
        if reply:
            await self.push(reply)
            return
        await super().smtp_RCPT(arg)

    async def smtp_DATA(self, arg):
        f = faults(self.folder)
        reply = f.get("smtp", {}).get("DATA")
        if reply:
            await self.push(reply)
            return
        limit = f.get("smtp_drop_after_data_bytes")
        if limit is not None:
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            taken = 0
            while taken < limit:
                chunk = await self._reader.read(min(4096, limit - taken))
                if not chunk:
                    break
                taken += len(chunk)
            self.transport.close()
            return
        await super().smtp_DATA(arg)


class FaultyController(Controller):
    def __init__(self, handler, folder, tls, **kw):
        self.folder = folder
        self.tls = tls
        super().__init__(handler, **kw)

    def factory(self):
        kw = dict(authenticator=authenticator, auth_require_tls=False, auth_exclude_mechanism=["LOGIN"])
        if self.tls:
            kw["tls_context"] = self.tls
            kw["require_starttls"] = False
        return FaultySMTP(self.handler, self.folder, **kw)


def write_dovecot(folder, pop3_port):
    run = os.path.join(folder, "run")
    os.makedirs(run, exist_ok=True)
    os.makedirs(os.path.join(folder, "mail"), exist_ok=True)
    os.makedirs(os.path.join(folder, "home"), exist_ok=True)
    own(os.path.join(folder, "mail"))
    own(os.path.join(folder, "home"))
    uid, gid = mail_owner()
    with open(os.path.join(folder, "passwd"), "w") as f:
        for user, password in USERS.items():
            home = os.path.join(folder, "home", user)
            f.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (user, password, uid, gid, home))
    if uid == 0:
        login_user, internal_user = "dovenull", "dovecot"
    else:
        import pwd
        login_user = internal_user = pwd.getpwuid(uid).pw_name
    conf = """
base_dir = {run}
state_dir = {run}/state
instance_name = tidora-test-{port}
log_path = {folder}/dovecot.log
info_log_path = {folder}/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <{testdata}/server-cert.pem
ssl_key = <{testdata}/server-key.pem
disable_plaintext_auth = no
auth_mechanisms = plain
mail_location = maildir:{folder}/mail/%u
first_valid_uid = {uid}
first_valid_gid = {gid}
pop3_uidl_format = %08Xu%08Xv
default_login_user = {login_user}
default_internal_user = {internal_user}
login_trusted_networks =
auth_verbose = yes
auth_failure_delay = 0
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {folder}/passwd
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {folder}/passwd
}}
service pop3-login {{
  inet_listener pop3 {{
    port = {port}
  }}
  inet_listener pop3s {{
    port = 0
  }}
}}
service imap-login {{
  inet_listener imap {{
    port = 0
  }}
}}
service anvil {{
  chroot =
}}
service stats {{
  unix_listener stats-reader {{
    user = {internal_user}
  }}
  unix_listener stats-writer {{
    user = {internal_user}
  }}
}}
""".format(run=run, folder=folder, port=pop3_port, testdata=os.path.abspath(TESTDATA),
           login_user=login_user, internal_user=internal_user, uid=uid, gid=gid)
    path = os.path.join(folder, "dovecot.conf")
    with open(path, "w") as f:
        f.write(conf)
    return path


async def pump(reader, writer, watch, folder):
    """Copies one direction of a proxied connection; `watch` sees every chunk and may cut."""
    try:
        while True:
            chunk = await reader.read(4096)
            if not chunk:
                break
            chunk = watch(chunk)
            if chunk is None:
                break
            writer.write(chunk)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        try:
            writer.close()
        except Exception:
            pass


async def proxy_client(creader, cwriter, pop3_port, folder):
    try:
        sreader, swriter = await asyncio.open_connection("127.0.0.1", pop3_port)
    except OSError:
        cwriter.close()
        return
    state = {"retr": False, "left": None}

    def from_client(chunk):
        f = faults(folder)
        text = chunk.upper()
        if f.get("pop3_drop_on_quit") and text.startswith(b"QUIT"):
            swriter.close()
            return None
        if text.startswith(b"RETR") and f.get("pop3_cut_after_retr_bytes") is not None:
            state["retr"] = True
            state["left"] = f["pop3_cut_after_retr_bytes"]
        return chunk

    def from_server(chunk):
        # The proxy looks at the commands: the connection through it stays plain.
        chunk = chunk.replace(b"STLS\r\n", b"")
        if state["retr"]:
            if len(chunk) >= state["left"]:
                part = chunk[:state["left"]]
                cwriter.write(part)
                swriter.close()
                return None
            state["left"] -= len(chunk)
        return chunk

    await asyncio.gather(pump(creader, swriter, from_client, folder), pump(sreader, cwriter, from_server, folder))


def run_proxy(port, pop3_port, folder, ready):
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    async def start():
        await asyncio.start_server(lambda r, w: proxy_client(r, w, pop3_port, folder), "127.0.0.1", port)
        ready.set()

    loop.run_until_complete(start())
    loop.run_forever()


def wait_port(port, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def run_with_servers(command):
    import shutil
    import tempfile
    # On a busy machine a start can miss its time or lose a free port to another program
    # between choosing and binding it: such a start is tried again.
    for attempt in range(3):
        folder = tempfile.mkdtemp(prefix="tidora-mail-")
        server = subprocess.Popen([sys.executable, os.path.abspath(__file__), folder], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL)
        end = time.time() + 60
        while not os.path.exists(os.path.join(folder, "ports")) and server.poll() is None and time.time() < end:
            time.sleep(0.05)
        if server.poll() is None and os.path.exists(os.path.join(folder, "ports")):
            break
        server.terminate()
        server.wait(20)
        shutil.rmtree(folder, ignore_errors=True)
    else:
        sys.stderr.write("the mail servers did not start\n")
        return 1
    env = dict(os.environ, TIDORA_MAIL_SERVERS=folder)
    # Under Wine Simple MAPI is our MAPI32.DLL beside the test program, never Wine's own.
    overrides = env.get("WINEDLLOVERRIDES", "")
    if "mapi32=" not in overrides:
        env["WINEDLLOVERRIDES"] = (overrides + ";" if overrides else "") + "mapi32=n"
    try:
        rc = subprocess.call(command, env=env)
    finally:
        server.terminate()
        server.wait(20)
        shutil.rmtree(folder, ignore_errors=True)
    return rc


def main():
    if not os.path.exists("/usr/sbin/dovecot") or not os.path.exists("/usr/lib/dovecot/pop3"):
        sys.stderr.write("missing: dovecot-pop3d (scripts/deps.sh installs it)\n")
        sys.exit(3)
    if sys.argv[1] == "--run":
        sys.exit(run_with_servers(sys.argv[2:]))
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)   # dovecot's own users read the passwd file and the maildirs
    pop3_port, proxy_port = free_port(), free_port()
    smtp_port, plain_port = free_port(), free_port()
    conf = write_dovecot(folder, pop3_port)
    try:
        import ctypes
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)   # PR_SET_CHILD_SUBREAPER
    except (OSError, AttributeError):
        pass
    dovecot = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", conf], stdin=subprocess.DEVNULL,
                               stdout=open(os.path.join(folder, "dovecot.out"), "w"), stderr=subprocess.STDOUT, start_new_session=True)

    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(os.path.join(TESTDATA, "server-cert.pem"), os.path.join(TESTDATA, "server-key.pem"))
    handler = Handler(folder)
    servers = [FaultyController(handler, folder, tls, hostname="127.0.0.1", port=smtp_port),
               FaultyController(handler, folder, None, hostname="127.0.0.1", port=plain_port)]
    for s in servers:
        s.start()
    ready = threading.Event()
    threading.Thread(target=run_proxy, args=(proxy_port, pop3_port, folder, ready), daemon=True).start()
    ready.wait(10)

    def stop(*_):
        # Dovecot's own shutdown waits seconds for its processes; the test's are ended at
        # once, all of them (they run in a process group of their own).
        try:
            os.killpg(dovecot.pid, signal.SIGKILL)
        except OSError:
            pass
        # Dovecot's processes are this script's to reap (it is their subreaper).
        while True:
            try:
                os.waitpid(-1, 0)
            except ChildProcessError:
                break
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if not wait_port(pop3_port) or dovecot.poll() is not None:
        sys.stderr.write("dovecot did not start; see %s/dovecot.out and dovecot.log\n" % folder)
        stop()
    line = "READY smtp=%d smtp_plain=%d pop3=%d pop3_proxy=%d\n" % (smtp_port, plain_port, pop3_port, proxy_port)
    with open(os.path.join(folder, "ports"), "w") as f:
        f.write(line)
    sys.stdout.write(line)
    sys.stdout.flush()
    while True:
        if dovecot.poll() is not None:
            sys.stderr.write("dovecot ended\n")
            stop()
        time.sleep(0.5)


if __name__ == "__main__":
    main()
