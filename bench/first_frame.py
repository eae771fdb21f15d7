#!/usr/bin/env python3
"""Whole-process start-up figures of the terminal demo: time from exec to the first frame's bytes on an
80x50 pty, and the process's peak resident memory, over several runs.

    bench/first_frame.py build/hovetra --music build/Morv-Quintaleb.ogg --runs 7 --seconds 5

Each run starts the program in a fresh directory holding the music file under the name it opens, reads
the pty until the first frame has ended (the end of its synchronized update), notes the CPU time the
process has used by then (a figure the machine's load changes less), keeps reading for
--seconds, then reads the peak RSS (VmHWM, which exec starts afresh; wait4's figure would include the
forked harness before exec) and sends Escape. SDL_AUDIODRIVER is passed through, so
`SDL_AUDIODRIVER=disk` measures the streaming device path on a machine without a sound card.
"""
import argparse
import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import tempfile
import termios
import time

FRAME_END = b"\x1b[?2026l"  # a frame's synchronized update closes with this


def peak_rss_mb(pid):
    """VmHWM of a running process in MB; None once it has exited."""
    try:
        with open(f"/proc/{pid}/status") as status_file:
            fields = status_file.read().split("VmHWM:")
        return int(fields[1].split()[0]) / 1024.0 if len(fields) > 1 else None
    except OSError:
        return None


def read_for(fd, seconds, out, pid=None, peak=None):
    end = time.monotonic() + seconds
    while True:
        if pid is not None:  # sampled as it goes: the program may end before the time is up
            now = peak_rss_mb(pid)
            if now is not None:
                peak[0] = max(peak[0], now)
        left = end - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return
        if not chunk:
            return
        out.extend(chunk)
        del out[:-64]  # only the tail is looked at


def one_run(program, music, seconds):
    work = tempfile.mkdtemp(prefix="hovetra-first-frame.")
    try:
        if music:
            shutil.copy(music, os.path.join(work, "Morv-Quintaleb.ogg"))
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        start = time.monotonic()
        child = subprocess.Popen([program], cwd=work, stdin=slave, stdout=slave, stderr=slave, env=env,
                                 start_new_session=True)
        os.close(slave)
        seen = bytearray()
        first = None
        cpu = None
        while first is None and time.monotonic() - start < 10:
            ready, _, _ = select.select([master], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen.extend(chunk)
            if FRAME_END in seen:
                first = time.monotonic() - start
                with open(f"/proc/{child.pid}/stat") as stat_file:  # utime and stime, in clock ticks
                    fields = stat_file.read().rsplit(")", 1)[1].split()
                cpu = (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")
            del seen[:-64]
        peak = [0.0]
        read_for(master, seconds, seen, child.pid, peak)
        running_peak = max(peak[0], peak_rss_mb(child.pid) or 0.0)
        try:
            os.write(master, b"\x1b")
        except OSError:  # it has ended on its own
            pass
        deadline = time.monotonic() + 3
        status = None
        while time.monotonic() < deadline:
            read_for(master, 0.05, seen)
            pid, status_code, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                status = (status_code, usage)
                break
        if status is None:
            os.killpg(child.pid, signal.SIGKILL)
            _, status_code, usage = os.wait4(child.pid, 0)
            status = (status_code, usage)
        child.returncode = 0  # already reaped by wait4
        os.close(master)
        return first, cpu, running_peak, os.waitstatus_to_exitcode(status[0])
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--music", help="music file copied beside the program's working directory")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=3.0, help="how long each run goes on")
    args = parser.parse_args()
    firsts, cpus, peaks = [], [], []
    for run in range(args.runs):
        first, cpu, peak, code = one_run(os.path.abspath(args.program), args.music, args.seconds)
        print(f"run {run + 1}: first frame {'none' if first is None else f'{first * 1000:.0f} ms'}"
              f"{'' if cpu is None else f' ({cpu:.0f} ms of CPU)'}, peak RSS {peak:.1f} MB, exit {code}",
              flush=True)
        if first is not None:
            firsts.append(first * 1000)
            cpus.append(cpu)
        peaks.append(peak)
    if firsts:
        print(f"first frame ms: min {min(firsts):.0f} median {statistics.median(firsts):.0f} "
              f"max {max(firsts):.0f} ({len(firsts)} of {args.runs} runs)")
        print(f"CPU ms to the first frame: min {min(cpus):.0f} median {statistics.median(cpus):.0f} "
              f"max {max(cpus):.0f}")
    print(f"peak RSS MB: min {min(peaks):.1f} median {statistics.median(peaks):.1f} max {max(peaks):.1f}")


if __name__ == "__main__":
    main()
