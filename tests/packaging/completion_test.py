#!/usr/bin/env python3
"""kesta-cli's bash completion, pressed as a user presses Tab: an interactive bash with
bash-completion on a pseudo-terminal, readline and all. What it offers is held against what the
program says of itself (--help of every command, its port table, the parameters it reads from a
simulated sensor), so a command, option or parameter the completion misses fails here; completed
lines are then run, so what Tab writes is what the program takes.

usage: completion_test.py BIN_DIR COMPLETION
BIN_DIR holds kesta-cli and kesta-sim (build/bin, or usr/bin of the unpacked package).
COMPLETION is the completion script, sourced, or a share folder (usr/share of the unpacked
package) that bash-completion is left to find it in, as it finds an installed one: on demand,
the first time Tab is pressed after kesta-cli.
"""
import os
import pty
import re
import select
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
PROMPT = "PROMPT> "
MARK = re.compile(r"<<<(.*?)>>>")
ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Za-z0-9]|[\x07\x08]")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)


class Shell:
    """An interactive bash on a pseudo-terminal, wide enough that no line wraps."""

    def __init__(self, env, completion, inputrc):
        pid, fd = pty.fork()
        if pid == 0:
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 1000, 0, 0))
        self.send(f"PS1='{PROMPT}'; bind -f {shlex.quote(inputrc)}\n")
        self.send(f"source {BASH_COMPLETION}\n")
        if not os.path.isdir(completion):
            self.send(f"source {shlex.quote(completion)}\n")
        # Ctrl-X prints the line as readline holds it.
        self.send("bind -x '\"\\C-x\": printf \"\\n<<<%s>>>\\n\" \"$READLINE_LINE\"'\n")
        self.send("echo ready-$((6*7))\n")
        self.read_until(re.compile(r"ready-42"))

    def send(self, text):
        os.write(self.fd, text.encode())

    def read_until(self, pattern, timeout=20, out=""):
        deadline = time.monotonic() + timeout
        # The terminal ends its lines with CR LF; a line that arrives in two reads must match as
        # one that arrived whole.
        while not pattern.search(ANSI.sub("", out).replace("\r", "")):
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no {pattern.pattern!r} in {out!r}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                out += os.read(self.fd, 65536).decode(errors="replace")
        return ANSI.sub("", out).replace("\r", "")

    def tab(self, line, presses=1):
        """Types `line`, presses Tab; returns the matches listed and the line readline holds."""
        # Readline lists the matches under the line and draws the line again; Ctrl-X then shows
        # the line it holds, and the line is drawn once more.
        self.send(line + "\t" * presses + "\x18")
        out = self.read_until(MARK)
        final = MARK.search(out).group(1)
        out = self.read_until(re.compile(re.escape(">>>\n" + PROMPT + final) + "$"), out=out)
        self.send("\x15")  # Ctrl-U: an empty line for the next case
        # The first line is the one typed (behind what was left of the one before).
        shown = out[: MARK.search(out).start()].split("\n")
        redrawn = [i for i, l in enumerate(shown) if i > 0 and l == PROMPT + final]
        listed = [l.strip() for l in shown[1 : redrawn[-1]] if l.strip()] if redrawn else []
        return listed, final

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def run(env, *args):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)


def main():
    bin_dir, completion = sys.argv[1], os.path.abspath(sys.argv[2])
    cli = os.path.join(bin_dir, "kesta-cli")
    with tempfile.TemporaryDirectory() as tmp:
        env = {
            "PATH": os.path.abspath(bin_dir) + ":/usr/bin:/bin",
            "HOME": tmp,
            "XDG_CONFIG_HOME": os.path.join(tmp, "config"),
            "KESTA_DATA_ROOT": os.path.join(tmp, "data"),
            "TERM": "dumb",
            "LANG": "C.UTF-8",
            "INPUTRC": "/dev/null",
        }
        # A sanitized build's programs report where the suite collects the reports.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        if os.path.isdir(completion):
            env["XDG_DATA_DIRS"] = completion
        bus = os.path.join(tmp, "bus")
        env["KESTA_PORT_7"] = bus
        inputrc = os.path.join(tmp, "inputrc")
        with open(inputrc, "w") as f:
            f.write("set show-all-if-ambiguous on\nset completion-display-width 0\n"
                    "set completion-query-items 0\nset page-completions off\n"
                    "set enable-bracketed-paste off\nset bell-style none\n"
                    "set colored-stats off\nset print-completions-horizontally off\n")
        for name in ("waves-a.plot", "waves-b.plot"):
            open(os.path.join(tmp, name), "w").close()

        sim = subprocess.Popen([os.path.join(bin_dir, "kesta-sim"), "--scenario", "demo",
                                "--link", bus, "--fast"], stdout=subprocess.PIPE, text=True,
                               env=env)
        shell = None
        try:
            sim.stdout.readline()  # "bus: /dev/pts/N" once the link is made
            shell = Shell(env, completion, inputrc)
            cases(shell, env, cli, tmp)
        finally:
            if shell:
                shell.close()
            sim.terminate()
            sim.wait(timeout=30)
    if failures:
        print(f"{len(failures)} completion check(s) failed")
        return 1
    print("completion: all checks passed")
    return 0


def help_options(env, cli, command):
    text = run(env, cli, command, "--help").stdout
    return sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", text)))


def cases(shell, env, cli, tmp):
    # Commands: exactly those --help lists.
    help_text = run(env, cli, "--help").stdout
    block = help_text.split("Commands:\n", 1)[1].split("\n\n", 1)[0]
    commands = sorted(line.split()[0] for line in block.splitlines() if line.strip())
    listed, _ = shell.tab("kesta-cli ")
    check(sorted(listed) == commands, f"commands offered {sorted(listed)}, --help lists {commands}")
    _, line = shell.tab("kesta-cli sea")
    check(line == "kesta-cli search ", f"'sea' completed to {line!r}")

    # Options of every command: exactly those its --help names.
    for command in commands:
        listed, _ = shell.tab(f"kesta-cli {command} --")
        expected = help_options(env, cli, command)
        check(sorted(listed) == expected,
              f"{command}: options offered {sorted(listed)}, its --help names {expected}")
    listed, _ = shell.tab("kesta-cli status --id 3 --")
    check("--id" not in listed and "--watch" in listed, f"an option given is offered again: {listed}")

    # Port numbers: the port table's, as `kesta-cli ports` shows it.
    ports = sorted(l.split()[0] for l in run(env, cli, "ports").stdout.splitlines()[1:])
    check("7" in ports, f"the simulated bus on port 7 is not in the port table: {ports}")
    for line in ("kesta-cli status --port ", "kesta-cli status --port="):
        listed, _ = shell.tab(line)
        check(sorted(listed) == ports, f"{line!r} offered {listed}, the port table has {ports}")
    listed, _ = shell.tab("kesta-cli cetest --instrument-port ")
    check(sorted(listed) == ports, f"--instrument-port offered {listed}")

    # Values of the options that take a word from a list.
    for line, expected in (("kesta-cli read --units ", ["cm", "ft", "in", "m"]),
                           ("kesta-cli read --temperature ", ["C", "F"]),
                           ("kesta-cli settings ", ["program", "save"]),
                           ("kesta-cli image ", ["dump", "load"])):
        listed, _ = shell.tab(line)
        check(sorted(listed) == expected, f"{line!r} offered {listed}, not {expected}")
    _, line = shell.tab("kesta-cli read --units=f")
    check(line == "kesta-cli read --units=ft ", f"--units=f completed to {line!r}")

    # File names where a file goes.
    for typed in (f"kesta-cli waveform {tmp}/waves-", f"kesta-cli settings save {tmp}/waves-",
                  f"kesta-cli capture --csv {tmp}/waves-", f"kesta-cli dump --out={tmp}/waves-"):
        listed, _ = shell.tab(typed)
        check(sorted(listed) == ["waves-a.plot", "waves-b.plot"],
              f"{typed!r} offered {listed}, not the two files")

    # Parameter names: every one the tool reads from a simulated sensor is offered by read.
    found = run(env, cli, "search", "--port", "7", "--one").stdout
    ids = re.findall(r"ID Tag\s*:?\s*(\d+)", found) or re.findall(r"^\s*(\d+)\b", found, re.M)
    check(bool(ids), f"no sensor found on the simulated bus: {found!r}")
    sensor = ids[0] if ids else "1"
    read = run(env, cli, "read", "--port", "7", "--id", sensor)
    names = sorted({l.split()[0] for l in read.stdout.splitlines() if l.strip()})
    check(read.returncode == 0 and len(names) > 10, f"read gave {read.returncode}: {read.stderr}")
    listed, _ = shell.tab(f"kesta-cli read --port 7 --id {sensor} ")
    missing = [n for n in names if n not in listed]
    check(not missing, f"read does not offer {missing}")
    listed, _ = shell.tab(f"kesta-cli read --id {sensor} LpThresh1 LpThr")
    check("LpThresh1" not in listed and "LpThresh2" in listed,
          f"a parameter already named is offered again: {listed}")

    # write: NAME= without a blank after it, then the choices of a list-like parameter; the
    # completed line is taken by the program and the sensor holds the value.
    _, line = shell.tab("kesta-cli write BoxcarA")
    check(line == "kesta-cli write BoxcarAvg=", f"'BoxcarA' completed to {line!r}")
    listed, _ = shell.tab("kesta-cli write BoxcarAvg=")
    check(sorted(listed) == ["Boxcar", "Running"], f"BoxcarAvg= offered {listed}")
    typed = f"kesta-cli write --port 7 --id {sensor} SoftwareTriggerMode=Free"
    _, line = shell.tab(typed)
    check(line == typed + "\\ Running ", f"a choice with a blank completed to {line!r}")
    written = subprocess.run(["bash", "-c", line], env=env, capture_output=True, text=True,
                             timeout=120)
    check(written.returncode == 0, f"{line!r} ended {written.returncode}: {written.stderr}")
    back = run(env, cli, "read", "--port", "7", "--id", sensor, "SoftwareTriggerMode").stdout
    check("Free Running" in back, f"the sensor holds {back!r} after {line!r}")
    listed, _ = shell.tab("kesta-cli write LpThresh1=1")
    check(sorted(listed) == sorted(["1"] + [str(n) for n in range(10, 20)]),
          f"LpThresh1=1 offered {listed}")


if __name__ == "__main__":
    sys.exit(main())
