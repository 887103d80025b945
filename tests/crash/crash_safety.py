"""Kills tv-cmd with SIGKILL at random moments of a stream of saves, payments
and credit applications, then checks what the database kept.

After every kill: the database passes PRAGMA integrity_check and its foreign
keys hold; every write that was answered is there whole; no document is half
written (its lines match its header); paid and credited totals match the
payments and credit applications. Then tv-cmd starts again on the same data
folder and the stream goes on.

    crash_safety.py --tv-cmd PATH [--kills N] [--seed N] [--keep]
"""
import argparse
import collections
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import json

BUSINESS = 1


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Books:
    """What the answered replies promise the database holds."""

    def __init__(self):
        self.documents = {}  # id -> answered version
        self.sent_versions = {}  # id -> highest version sent
        self.invoices = []
        self.credit_notes = []
        self.payments = {}  # id -> (document id, amount, reference) of answered payments
        self.deleted_payments = set()  # references of answered deletions
        # Payment id -> deletions sent and not answered. One cut off by a kill stays: it
        # may have deleted the payment, and a later deletion of it is then refused.
        self.maybe_deleted = collections.Counter()
        self.payment_seq = 0
        # References of payments sent and not answered: one cut off by a kill may be
        # stored, under the id of a deletion that was cut off too.
        self.unanswered_payments = set()
        self.applied = {}  # (credit note, invoice) -> answered applications
        self.applications_sent = {}  # (credit note, invoice) -> applications sent
        self.version = 0


class Stream:
    """Builds requests; `answer` books what each reply confirms."""

    def __init__(self, rng, books, customers, vat):
        self.rng = rng
        self.books = books
        self.customers = customers
        self.vat = vat

    def document_input(self, kind, version):
        lines = [
            {
                "name": f"v{version} line {i}",
                "quantity": str(self.rng.randint(1, 9)),
                "unit_price": f"{self.rng.randint(100, 99999) / 100:.2f}",
                "tax_ids": [str(self.vat)] if self.rng.random() < 0.7 else [],
            }
            for i in range(self.rng.randint(1, 12))
        ]
        return {
            "kind": kind,
            "customer_id": self.rng.choice(self.customers),
            "issue_date": "2025-03-10",
            "currency": "EUR",
            "status": "sent",
            # The line count rides along, so a half-written document shows.
            "reference": f"v{version} n{len(lines)}",
            "lines": lines,
        }

    def next(self):
        b = self.books
        roll = self.rng.random()
        if roll < 0.3 or not b.invoices:
            kind = "credit_note" if self.rng.random() < 0.25 else "invoice"
            b.version += 1
            return ("new", kind, b.version), {
                "cmd": "save_document",
                "args": {"business_id": BUSINESS, "id": None,
                         "input": self.document_input(kind, b.version)},
            }
        if roll < 0.45:
            doc = self.rng.choice(b.invoices + b.credit_notes)
            kind = "invoice" if doc in b.invoices else "credit_note"
            b.version += 1
            b.sent_versions[doc] = b.version
            return ("update", doc, b.version), {
                "cmd": "save_document",
                "args": {"business_id": BUSINESS, "id": doc,
                         "input": self.document_input(kind, b.version)},
            }
        if roll < 0.75:
            doc = self.rng.choice(b.invoices)
            amount = self.rng.randint(1, 2000)
            # Ids of deleted payments come back; references do not.
            b.payment_seq += 1
            reference = f"p{b.payment_seq}"
            b.unanswered_payments.add(reference)
            return ("pay", doc, amount, reference), {
                "cmd": "add_payment",
                "args": {"business_id": BUSINESS, "document_id": doc,
                         "input": {"date": "2025-03-11", "amount": amount, "method": "bank",
                                   "reference": reference}},
            }
        if roll < 0.85 and b.payments:
            payment = self.rng.choice(sorted(b.payments))
            b.maybe_deleted[payment] += 1
            return ("unpay", payment), {
                "cmd": "delete_payment", "args": {"business_id": BUSINESS, "id": payment},
            }
        if b.credit_notes:
            pair = (self.rng.choice(b.credit_notes), self.rng.choice(b.invoices))
            b.applications_sent[pair] = b.applications_sent.get(pair, 0) + 1
            return ("apply", pair), {
                "cmd": "apply_credit",
                "args": {"business_id": BUSINESS, "credit_note_id": pair[0],
                         "invoice_id": pair[1], "amount": self.rng.randint(1, 500)},
            }
        return self.next()

    def answer(self, what, reply):
        b = self.books
        if what[0] == "unpay":
            b.maybe_deleted[what[1]] -= 1
            if b.maybe_deleted[what[1]] == 0:
                del b.maybe_deleted[what[1]]
        if what[0] == "pay":
            b.unanswered_payments.discard(what[3])
        if "ok" not in reply:
            return
        if what[0] == "new":
            doc = reply["ok"]
            b.documents[doc] = what[2]
            b.sent_versions[doc] = what[2]
            (b.invoices if what[1] == "invoice" else b.credit_notes).append(doc)
        elif what[0] == "update":
            b.documents[what[1]] = max(b.documents.get(what[1], 0), what[2])
        elif what[0] == "pay":
            b.payments[reply["ok"]] = what[1:]
        elif what[0] == "unpay" and what[1] in b.payments:
            b.deleted_payments.add(b.payments.pop(what[1])[2])
        elif what[0] == "apply":
            b.applied[what[1]] = b.applied.get(what[1], 0) + 1


def start(tv_cmd, data_dir):
    return subprocess.Popen(
        [tv_cmd, "--data-dir", data_dir],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        text=True, bufsize=1)


def call_all(tv_cmd, data_dir, requests):
    """Runs requests in one tv-cmd to the end; every one must succeed."""
    proc = start(tv_cmd, data_dir)
    out, _ = proc.communicate("".join(json.dumps(r) + "\n" for r in requests))
    replies = [json.loads(line) for line in out.splitlines()]
    check(len(replies) == len(requests), f"{len(replies)} replies to {len(requests)} requests")
    for request, reply in zip(requests, replies):
        check("ok" in reply, f"{request['cmd']} failed: {reply}")
    return [r["ok"] for r in replies]


def run_until_killed(tv_cmd, data_dir, stream, rng):
    """Streams requests in small batches until a timer kills tv-cmd."""
    proc = start(tv_cmd, data_dir)
    timer = threading.Timer(rng.uniform(0.02, 0.6), proc.send_signal, [signal.SIGKILL])
    timer.start()
    answered = 0
    try:
        while True:
            batch = [stream.next() for _ in range(rng.randint(1, 16))]
            try:
                proc.stdin.write("".join(json.dumps(r) + "\n" for _, r in batch))
                proc.stdin.flush()
            except (BrokenPipeError, OSError):
                break
            done = True
            for what, _ in batch:
                line = proc.stdout.readline()
                if not line:
                    done = False
                    break
                stream.answer(what, json.loads(line))
                answered += 1
            if not done:
                break
    finally:
        timer.cancel()
        proc.kill()
        proc.wait()
    check(proc.returncode == -signal.SIGKILL, f"tv-cmd ended with {proc.returncode}")
    return answered


def scalar(db, sql, params=()):
    return db.execute(sql, params).fetchone()[0]


def check_database(path, books):
    db = sqlite3.connect(path)
    try:
        check(scalar(db, "PRAGMA integrity_check") == "ok", "integrity_check failed")
        check(db.execute("PRAGMA foreign_key_check").fetchall() == [], "foreign keys broken")
        rows = db.execute(
            "SELECT id, reference, total, paid_total, credited_total, kind FROM documents "
            "WHERE business_id=?", (BUSINESS,)).fetchall()
        stored = {}
        for doc, reference, total, paid, credited, kind in rows:
            version, count = (int(part[1:]) for part in reference.split())
            stored[doc] = version
            lines = db.execute(
                "SELECT COUNT(*), COALESCE(SUM(total),0), MIN(name), MAX(name) FROM "
                "document_lines WHERE document_id=?", (doc,)).fetchone()
            check(lines[0] == count, f"document {doc} has {lines[0]} of its {count} lines")
            check(lines[1] == total, f"document {doc}: lines add up to {lines[1]}, total {total}")
            check(lines[2].startswith(f"v{version} ") and lines[3].startswith(f"v{version} "),
                  f"document {doc} mixes lines of two saves")
            check(paid == scalar(db, "SELECT COALESCE(SUM(amount),0) FROM payments "
                                     "WHERE document_id=?", (doc,)),
                  f"document {doc}: paid_total is not the sum of its payments")
            side = "credit_note_id" if kind == "credit_note" else "invoice_id"
            check(credited == scalar(db, f"SELECT COALESCE(SUM(amount),0) FROM "
                                         f"credit_applications WHERE {side}=?", (doc,)),
                  f"document {doc}: credited_total is not the sum of its credit")
        for doc, version in books.documents.items():
            check(doc in stored, f"answered document {doc} is missing")
            check(version <= stored[doc] <= books.sent_versions[doc],
                  f"document {doc} holds save v{stored[doc]}, answered v{version}")
        for payment, expected in books.payments.items():
            row = db.execute("SELECT document_id, amount, reference FROM payments WHERE id=?",
                             (payment,)).fetchone()
            # A deletion cut off by a kill may have freed the id for a payment cut off too.
            gone = payment in books.maybe_deleted and (
                row is None or row[2] in books.unanswered_payments)
            check(row == expected or gone, f"answered payment {payment} is {row}, not {expected}")
        for reference in books.deleted_payments:
            check(scalar(db, "SELECT COUNT(*) FROM payments WHERE reference=?", (reference,)) == 0,
                  f"deleted payment {reference} is back")
        for (note, invoice), answered in books.applied.items():
            count = scalar(db, "SELECT COUNT(*) FROM credit_applications WHERE "
                               "credit_note_id=? AND invoice_id=?", (note, invoice))
            check(answered <= count <= books.applications_sent[(note, invoice)],
                  f"credit {note} to {invoice}: {count} applications, {answered} answered")
    finally:
        db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tv-cmd", required=True)
    parser.add_argument("--kills", type=int, default=8)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="keep the data folder")
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2**32)
    print(f"crash safety: seed {seed}, {options.kills} kills", flush=True)
    rng = random.Random(seed)

    root = tempfile.mkdtemp(prefix="tv-crash-")
    data_dir = os.path.join(root, "data")
    books = Books()
    try:
        ids = call_all(options.tv_cmd, data_dir, [
            {"cmd": "create_business", "args": {
                "input": {"name": "Shop", "currency": "EUR", "locale": "en-IE"},
                "apply_preset": False}},
            {"cmd": "save_tax", "args": {"business_id": BUSINESS, "id": None,
                                         "input": {"name": "VAT", "rate": "20"}}},
            {"cmd": "save_customer", "args": {"business_id": BUSINESS, "id": None,
                                              "input": {"name": "Ann"}}},
            {"cmd": "save_customer", "args": {"business_id": BUSINESS, "id": None,
                                              "input": {"name": "Bob"}}},
        ])
        check(ids[0] == BUSINESS, f"business {ids[0]}")
        stream = Stream(rng, books, ids[2:], ids[1])
        answered = 0
        for kill in range(options.kills):
            answered += run_until_killed(options.tv_cmd, data_dir, stream, rng)
            try:
                check_database(os.path.join(data_dir, "tallyvane.db"), books)
            except Failure as failure:
                raise Failure(f"after kill {kill + 1}: {failure}") from None
        # The program itself still opens the folder and reads every document.
        docs = sorted(books.documents)
        call_all(options.tv_cmd, data_dir, [
            {"cmd": "get_document", "args": {"business_id": BUSINESS, "id": d}} for d in docs])
        print(f"crash safety: {options.kills} kills, {answered} answered writes, "
              f"{len(docs)} documents, {len(books.payments)} payments: all kept whole")
    except Failure as failure:
        print(f"crash safety FAILED (seed {seed}): {failure}", file=sys.stderr)
        options.keep = True
        return 1
    finally:
        if options.keep:
            print(f"data folder kept in {data_dir}")
        else:
            shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
