"""The options every window benchmark (bench/*_window.py) takes, so that
scripts/run-benchmarks.sh can give each the same ones: `--samples N`, one in a smoke run."""
import argparse
import os


def smoke_run():
    """Whether this is a smoke run (TV_BENCH_SMOKE=1), which shows only that the benchmark
    still works: on the small generated business, and on small inputs of its own."""
    return os.environ.get("TV_BENCH_SMOKE", "") not in ("", "0")


def samples_count(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("at least one sample")
    return value


def parser(doc, samples):
    """The parser of a benchmark's arguments, with `--samples` (by default `samples`); the
    benchmark may add its own."""
    options = argparse.ArgumentParser(description=doc.strip().splitlines()[0])
    options.add_argument("--samples", type=samples_count, default=samples, metavar="N",
                         help=f"samples of each figure (default {samples})")
    return options
