#!/usr/bin/python3
"""Does for the Windows tests under Wine what only the Linux side can: starts
and stops the Linux development server, and runs Linux programs (python3-xlrd,
the certificate script). scripts/windows/wine-run.sh starts one helper per test
program; the helper prints "port=N" and serves 127.0.0.1:N until it is ended.

One request per connection, a JSON line each way:
  {"devserver": [args]}  starts the server with "--port 0 --db :memory: --seed none"
                         and args; answers {"port": N, "pid": P} or {"error": text}.
                         The server lives while the connection is open; {"stop": true}
                         ends it and answers {"status": wait status}.
  {"run": [argv]}        runs a program; answers {"exit": code, "output": stdout+stderr}.
Windows paths among the arguments ("C:\\...", "Z:/...") become Linux paths through
the Wine prefix's drive links.
"""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading

DEVSERVER = sys.argv[1]
PREFIX = os.environ.get("WINEPREFIX", "")
DRIVE_PATH = re.compile(r"^([A-Za-z]):[\\/]")
running = set()  # servers started and not yet stopped, ended with the helper
running_lock = threading.Lock()


def unix_path(arg):
    match = DRIVE_PATH.match(arg)
    if not match:
        return arg
    drive = os.path.realpath(os.path.join(PREFIX, "dosdevices", match.group(1).lower() + ":"))
    return os.path.join(drive, arg[3:].replace("\\", "/"))


def answer(conn, reply):
    conn.sendall((json.dumps(reply) + "\n").encode())


def read_request(stream):
    line = stream.readline()
    return json.loads(line) if line else None


def stop_server(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    with running_lock:
        running.discard(proc)
    # The wait status as waitpid gives it, as the Linux tests see it.
    code = proc.returncode
    return (-code) & 0x7F if code < 0 else (code & 0xFF) << 8


def serve_devserver(conn, stream, args):
    proc = subprocess.Popen(
        [DEVSERVER, "--port", "0", "--db", ":memory:", "--seed", "none"] + [unix_path(a) for a in args],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with running_lock:
        running.add(proc)
    first = proc.stdout.readline().decode(errors="replace").strip()
    if not first.startswith("port="):
        stop_server(proc)
        errors = proc.stderr.read().decode(errors="replace")
        answer(conn, {"error": 'the server did not start (first line "%s"): %s' % (first, errors)})
        return
    # Keep draining both outputs so the server never blocks on a full pipe.
    for pipe in (proc.stdout, proc.stderr):
        threading.Thread(target=lambda p=pipe: [None for _ in iter(lambda: p.read(4096), b"")],
                         daemon=True).start()
    answer(conn, {"port": int(first[5:]), "pid": proc.pid})
    try:
        request = read_request(stream)
    except (OSError, ValueError):
        request = None
    status = stop_server(proc)
    if request and request.get("stop"):
        answer(conn, {"status": status})


def serve_run(conn, argv):
    try:
        done = subprocess.run([unix_path(a) for a in argv], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=600)
        answer(conn, {"exit": done.returncode, "output": done.stdout.decode(errors="replace")})
    except (OSError, subprocess.TimeoutExpired) as e:
        answer(conn, {"exit": 127, "output": str(e)})


def serve(conn):
    with conn, conn.makefile("rb") as stream:
        try:
            request = read_request(stream)
            if request is None:
                return
            if "devserver" in request:
                serve_devserver(conn, stream, request["devserver"])
            elif "run" in request:
                serve_run(conn, request["run"])
        except (OSError, ValueError) as e:
            try:
                answer(conn, {"error": str(e)})
            except OSError:
                pass


def end(*_):
    with running_lock:
        for proc in running:
            proc.kill()
    os._exit(0)


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print("port=%d" % listener.getsockname()[1], flush=True)
    signal.signal(signal.SIGTERM, end)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
