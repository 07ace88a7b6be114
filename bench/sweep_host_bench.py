#!/usr/bin/env python3
"""The year market's 10,000-point sweeps end to end through kestrune-testhost.

Starts the loopback test host, then for each grid (profit target x stop loss, and the first
leg's delta x stop loss, 100 values each) runs the synthetic sweep over the year market three
times and prints the median, beside one lone back-test of the base strategy on the same market
in the same run, with the host's peak resident memory. Each grid gets a host of its own, so the
peaks are the grid's own. Times include generating the market, running, writing the answer and
sending it over loopback, as the page sees them.

    bench/sweep_host_bench.py [--host build/release/platform/kestrune-testhost] [--repeat 3]
"""

import argparse
import http.client
import json
import os
import statistics
import subprocess
import tempfile
import time
import urllib.parse

YEAR_MARKET = {
    "start_date": 20000, "sessions": 252, "bar_minutes": 5, "start_spot": 5000.0,
    "annual_vol": 0.16, "implied_vol": 0.18, "strike_step": 25.0, "strikes_each_side": 60,
    "expiries_ahead": 3, "spread_pct": 0.04, "min_half_spread": 0.05, "rate": 0.04,
    "dividend_yield": 0.0, "seed": 42,
}


class Host:
    def __init__(self, program, data_dir):
        self.process = subprocess.Popen([program, "--data-dir", data_dir], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        url = urllib.parse.urlsplit(self.process.stdout.readline().strip())
        self.port = url.port
        self.token = urllib.parse.parse_qs(url.fragment)["token"][0]

    def invoke(self, cmd, args):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)
        origin = f"http://127.0.0.1:{self.port}"
        connection.request("POST", "/__invoke", json.dumps({"cmd": cmd, "args": args}),
                           {"Host": f"127.0.0.1:{self.port}", "Origin": origin,
                            "X-Kestrune-Token": self.token, "Content-Type": "application/json"})
        body = connection.getresponse().read()
        connection.close()
        answer = json.loads(body.splitlines()[-1])
        if not answer["ok"]:
            raise RuntimeError(f"{cmd} failed: {answer['val']}")
        return answer["val"]

    def peak_resident_mib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def timed(host, cmd, args):
    start = time.perf_counter()
    answer = host.invoke(cmd, args)
    return time.perf_counter() - start, answer


def grids(base):
    deltas = [round(0.05 + 0.003 * i, 6) for i in range(100)]
    targets = [float(10 + i) for i in range(100)]
    stops = [50.0 + 5.0 * i for i in range(100)]
    stop_axis = {"axis": "stop_loss_pct", "values": stops}
    return [
        ("profit target x stop loss", {"base": base, "axes": [
            {"axis": "profit_target_pct", "values": targets}, stop_axis]}),
        ("first-leg delta x stop loss", {"base": base, "axes": [
            {"axis": "leg_strike", "leg": 0, "values": deltas}, stop_axis]}),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="build/release/platform/kestrune-testhost")
    parser.add_argument("--repeat", type=int, default=3)
    options = parser.parse_args()
    print("load average:", " ".join(f"{x:.2f}" for x in os.getloadavg()), f"cores: {os.cpu_count()}")
    with tempfile.TemporaryDirectory() as data_dir:
        probe = Host(options.host, data_dir)
        base = probe.invoke("default_strategy", {})
        probe.close()
        for name, sweep in grids(base):
            host = Host(options.host, data_dir)
            lone, _ = timed(host, "run_synthetic_backtest", {"req": {"spec": base, "synth": YEAR_MARKET}})
            runs = []
            for _ in range(options.repeat):
                seconds, answer = timed(host, "run_synthetic_sweep",
                                        {"req": {"sweep": sweep, "synth": YEAR_MARKET}})
                if len(answer["runs"]) != 10000:
                    raise RuntimeError(f"{name}: {len(answer['runs'])} runs")
                runs.append(seconds)
            median = statistics.median(runs)
            print(f"{name}: median {median:.2f} s of {', '.join(f'{s:.2f}' for s in runs)}; "
                  f"lone back-test {lone * 1000:.0f} ms; x_lone {median / lone:.1f}; "
                  f"peak resident {host.peak_resident_mib():.0f} MiB")
            host.close()
    print("load average:", " ".join(f"{x:.2f}" for x in os.getloadavg()))


if __name__ == "__main__":
    main()
