#!/usr/bin/python3
"""The editor beside the editors found on this machine, on the same generated files.

For each program and file: the time until its window is on the screen (xdotool), the time until
it has settled (its processes' CPU ticks stay still for 300 ms), and its peak memory (the sum of
its processes' VmHWM); then the editor's figure over the fastest peer's.

    bench/peers.py build/src/quillora [--sizes 10,50] [--runs 2]

Run it on an X display (xvfb-run -a -s "-screen 0 1280x1024x24" bench/peers.py ...). Peers that
are not installed are left out; to have them (optional, never needed by the tests):
    sudo apt-get install featherpad kate abiword libreoffice-writer
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WORDS = ("日本語 文書 表示 ソフト 予定 能力 東京 大阪 春夏秋冬 ひらがな カタカナ 漢字 試験 結果 今日 明日 天気 晴れ "
         "雨 会議 資料 作成 確認 変更 保存 読込 RTF 2024 年 月 日 、 。").split()

TICK = os.sysconf("SC_CLK_TCK")


def japanese_text(size_mb, seed=43):
    rng = random.Random(seed)
    out = bytearray()
    target = size_mb * 1000 * 1000
    while len(out) < target:
        line = "".join(rng.choice(WORDS) for _ in range(20))
        out += line.encode("cp932") + b"\r\n"
    return bytes(out)


def escaped(word):
    return "".join(f"\\'{b:02x}" if b >= 0x80 else chr(b) for b in word.encode("cp932"))


def japanese_rtf(size_mb, seed=42):
    rng = random.Random(seed)
    words = [escaped(w) for w in WORDS]
    changes = ["\\b ", "\\b0 ", "\\i ", "\\i0 ", "\\fs24 ", "\\fs20 "]
    parts = ["{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
             + escaped("ＭＳ Ｐゴシック") + ";}}\r\n\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs20 "]
    size = len(parts[0])
    target = size_mb * 1000 * 1000
    n = 0
    while size < target:
        piece = rng.choice(words)
        n += 1
        if n % 4 == 0:
            piece += rng.choice(changes)
        if n % 60 == 0:
            piece += "\\par\r\n"
        parts.append(piece)
        size += len(piece)
    parts.append("\\par\r\n}\r\n")
    return "".join(parts).encode("ascii")


def session_processes(sid):
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[3]) == sid:  # session id
                pids.append(int(name))
        except (OSError, IndexError, ValueError):
            pass
    return pids


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return total


def peak_mb(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def window_shown(pids):
    for pid in pids:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True).stdout
        if out.strip():
            return True
    return False


def measure(argv, env, timeout=300):
    """(window seconds, settled seconds, peak MB) of one start of argv with its file."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    sid = proc.pid
    window = None
    settled = None
    peak = 0
    try:
        while window is None and time.monotonic() - start < timeout:
            if window_shown(session_processes(sid)):
                window = time.monotonic() - start
            else:
                time.sleep(0.01)
        # Settled: no CPU tick in the session for 300 ms; the time is when that stretch began.
        quiet_since = time.monotonic()
        last = cpu_ticks(session_processes(sid))
        while time.monotonic() - start < timeout:
            time.sleep(0.05)
            pids = session_processes(sid)
            peak = max(peak, peak_mb(pids))
            now = cpu_ticks(pids)
            if now != last:
                last = now
                quiet_since = time.monotonic()
            elif time.monotonic() - quiet_since >= 0.3:
                settled = quiet_since - start
                break
    finally:
        for pid in session_processes(sid):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        proc.wait()
    return window, settled, peak


def programs(editor, home):
    peers = {
        "quillora": ([editor], "text rtf"),
        "kate": (["kate", "-n"], "text"),
        "featherpad": (["featherpad", "--standalone"], "text"),
        "abiword": (["abiword"], "rtf"),
        "libreoffice": (["soffice", "--norestore", "--nologo", f"-env:UserInstallation=file://{home}/lo"], "rtf"),
    }
    return {name: (argv, kinds) for name, (argv, kinds) in peers.items()
            if shutil.which(argv[0]) or os.path.exists(argv[0])}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("editor")
    parser.add_argument("--sizes", default="10,50", help="text sizes in MB")
    parser.add_argument("--rtf-sizes", default="10", help="RTF sizes in MB")
    parser.add_argument("--runs", type=int, default=2)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
        sys.exit("needs an X display and xdotool")
    work = tempfile.mkdtemp(prefix="peers-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=work)
    found = programs(os.path.abspath(args.editor), work)
    files = [("empty", None, "text rtf")]
    for mb in [int(s) for s in args.sizes.split(",") if s]:
        path = os.path.join(work, f"text{mb}.txt")
        with open(path, "wb") as f:
            f.write(japanese_text(mb))
        files.append((f"text {mb} MB", path, "text"))
    for mb in [int(s) for s in args.rtf_sizes.split(",") if s]:
        path = os.path.join(work, f"rtf{mb}.rtf")
        with open(path, "wb") as f:
            f.write(japanese_rtf(mb))
        files.append((f"rtf {mb} MB", path, "rtf"))
    print(f"{'file':<12} {'program':<12} {'window s':>9} {'settled s':>10} {'peak MB':>8}")
    for label, path, kind in files:
        rows = {}
        # Interleaved: one start of each program, then the next round.
        for _ in range(args.runs):
            for name, (argv, kinds) in found.items():
                if not any(k in kinds.split() for k in kind.split()):
                    continue
                # The editor starts in a home of its own each time: a run killed while it kept a
                # recovery copy would otherwise have the next start ask about it first.
                run_env = env
                if name == "quillora":
                    own = tempfile.mkdtemp(prefix="home-", dir=work)
                    run_env = dict(env, HOME=own, XDG_CONFIG_HOME=os.path.join(own, "config"),
                                   XDG_STATE_HOME=os.path.join(own, "state"))
                got = measure(argv + ([path] if path else []), run_env)
                rows.setdefault(name, []).append(got)
        best = {}
        for name, runs in rows.items():
            window = min((r[0] for r in runs if r[0] is not None), default=None)
            settled = min((r[1] for r in runs if r[1] is not None), default=None)
            peak = max(r[2] for r in runs)
            best[name] = (window, settled, peak)
            fmt = lambda v, pattern: format(v, pattern) if v is not None else "-"
            print(f"{label:<12} {name:<12} {fmt(window, '9.3f'):>9} {fmt(settled, '10.3f'):>10} {peak:8.0f}")
        ours = best.get("quillora")
        others = {n: b for n, b in best.items() if n != "quillora"}
        for i, what in ((0, "window"), (1, "settled"), (2, "peak")):
            values = [b[i] for b in others.values() if b[i]]
            if ours and ours[i] and values:
                print(f"{label:<12} ratio {what} quillora / fastest peer: {ours[i] / min(values):.2f}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
