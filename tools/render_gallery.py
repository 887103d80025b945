#!/usr/bin/python3
"""Writes every page of a long invoice, a credit note and a statement in each of
the eight themes as PNG files, and the theme preview of each theme, so that the
layouts can be looked at.

The business, its documents and its payments are made through tv-cmd in a fresh
data folder, as the program itself would make them.

    tools/render_gallery.py [--tv-cmd build/bin/tv-cmd] OUT_DIR
"""

import argparse
import base64
import json
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

THEMES = ["classic", "modern", "minimal", "bold", "elegant", "corporate", "compact", "creative"]


class TvCmd:
    """One tv-cmd process answering one request per line."""

    def __init__(self, binary, data_dir):
        self.proc = subprocess.Popen(
            [binary, "--data-dir", str(data_dir)],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )

    def __call__(self, cmd, **args):
        self.proc.stdin.write(json.dumps({"cmd": cmd, "args": args}) + "\n")
        self.proc.stdin.flush()
        reply = json.loads(self.proc.stdout.readline())
        if "err" in reply:
            raise SystemExit(f"{cmd} failed: {reply['err']}")
        return reply["ok"]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def logo_png(path):
    """A small two-colour mark, 240 x 80, written without any imaging library."""
    width, height = 240, 80
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            in_circle = (x - 40) ** 2 + (y - 40) ** 2 < 34**2
            in_bar = 90 <= x < 230 and 28 <= y < 52
            if in_circle:
                row += bytes([14, 116, 144, 255])
            elif in_bar:
                row += bytes([30, 41, 59, 255])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows)))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)


def line(name, description, quantity, price, tax_ids, unit="", discount=None):
    return {
        "name": name,
        "description": description,
        "quantity": quantity,
        "unit_price": price,
        "unit": unit,
        "tax_ids": tax_ids,
        "discount": discount,
    }


def long_invoice_lines(vat, reduced):
    services = [
        ("Discovery workshop", "Half-day session with the leadership team", "1", "950.00", "day"),
        ("Brand strategy", "Positioning, audience and voice", "1", "2400.00", ""),
        ("Logo design", "Three concepts, two rounds of revisions", "1", "1800.00", ""),
        ("Colour palette", "", "1", "320.00", ""),
        ("Typography guidelines", "Primary and secondary families with usage rules", "1", "280.00", ""),
        ("Stationery set", "Letterhead, business cards and compliment slips", "1", "640.00", ""),
        ("Website design", "Responsive templates for 6 pages", "6", "350.00", "page"),
        ("Front-end build", "Accessible markup and styles", "38.5", "85.00", "h"),
        ("Copywriting", "Home, about and service pages", "12", "65.00", "h"),
        ("Photography day rate", "On-site shoot including editing", "2", "780.00", "day"),
        ("Stock images", "Licensed for web and print", "14", "12.50", "image"),
        ("Printed brochures", "A5, 250 copies, 170 gsm silk", "250", "1.20", "copy"),
        ("Hosting (annual)", "Managed hosting with daily backups", "1", "240.00", "year"),
        ("Domain renewal", "", "2", "14.99", "year"),
    ]
    lines = []
    for i in range(46):
        name, description, quantity, price, unit = services[i % len(services)]
        taxes = [reduced] if name == "Printed brochures" else [vat]
        discount = None
        if i % 7 == 3:
            discount = {"kind": "percent", "value": "10"}
        elif i % 11 == 5:
            discount = {"kind": "amount", "value": "25.00"}
        lines.append(line(f"{name} ({i // len(services) + 1})", description, quantity, price,
                          taxes, unit, discount))
    return lines


def write_pages(out_dir, stem, pages):
    for number, url in enumerate(pages, start=1):
        data = base64.b64decode(url.split(",", 1)[1])
        (out_dir / f"{stem}-p{number:02d}.png").write_bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir", type=pathlib.Path)
    parser.add_argument("--tv-cmd", default="build/bin/tv-cmd")
    opts = parser.parse_args()
    opts.out_dir.mkdir(parents=True, exist_ok=True)

    with tempfile.TemporaryDirectory(prefix="tv-gallery-") as tmp:
        tmp = pathlib.Path(tmp)
        logo = tmp / "logo.png"
        logo_png(logo)
        run = TvCmd(opts.tv_cmd, tmp / "data")

        business = run(
            "create_business",
            input={
                "name": "Northwind Studio",
                "legal_name": "Northwind Studio Ltd",
                "email": "hello@northwind.example",
                "phone": "+44 117 496 0000",
                "website": "northwind.example",
                "address_line1": "12 Harbour Street",
                "city": "Bristol",
                "postal_code": "BS1 4RB",
                "country": "GB",
                "tax_id_label": "VAT Reg. No.",
                "tax_id": "GB 123 4567 89",
                "extra_ids": [{"label": "Company No.", "value": "01234567"}],
                "currency": "GBP",
                "locale": "en-GB",
                "payment_details": "Harbour Bank · Sort code 20-15-55 · Account 5555 5555",
                "default_footer": "Northwind Studio Ltd · Registered in England No. 01234567",
            },
            apply_preset=True,
        )
        run("set_business_logo", business_id=business, source_path=str(logo))
        taxes = {t["name"]: str(t["id"]) for t in run("list_taxes", business_id=business)}
        vat, reduced = taxes["VAT 20%"], taxes["VAT 5%"]

        acme = run("save_customer", business_id=business, id=None, input={
            "name": "Grace Hopper",
            "company": "Acme Trading Ltd",
            "email": "accounts@acme.example",
            "phone": "+44 20 7946 0000",
            "tax_id": "GB 987 6543 21",
            "billing_line1": "1 Canada Square",
            "billing_city": "London",
            "billing_postal_code": "E14 5AB",
            "billing_country": "GB",
            "shipping_line1": "Unit 4, Docklands Park",
            "shipping_city": "Manchester",
            "shipping_postal_code": "M1 1AA",
            "shipping_country": "GB",
            "currency": "GBP",
        })
        mueller = run("save_customer", business_id=business, id=None, input={
            "name": "Jana Müller",
            "company": "Müller Handels GmbH",
            "email": "buchhaltung@mueller.example",
            "tax_id": "DE 811 234 567",
            "billing_line1": "Friedrichstraße 42",
            "billing_city": "Berlin",
            "billing_postal_code": "10117",
            "billing_country": "DE",
            "currency": "GBP",
            "language": "de",
        })

        invoice = run("save_document", business_id=business, id=None, input={
            "kind": "invoice",
            "customer_id": acme,
            "issue_date": "2026-02-02",
            "due_date": "2026-03-04",
            "reference": "PO-7781",
            "currency": "GBP",
            "lines": long_invoice_lines(vat, reduced),
            "notes": "Thank you for your business. Please quote the invoice number with your payment.",
            "terms": "Payment due within 30 days. Late payments may incur interest under the "
                     "Late Payment of Commercial Debts Act.",
        })
        run("set_document_status", business_id=business, id=invoice, status="sent")
        run("add_payment", business_id=business, document_id=invoice,
            input={"date": "2026-02-20", "amount": 1500000, "method": "bank_transfer",
                   "reference": "BACS 8812"})

        # The statement customer: invoices, a credit note and payments over four months.
        history = [
            ("2026-01-08", [line("Retainer January", "Design support", "1", "1200.00", [vat])]),
            ("2026-02-05", [line("Retainer February", "Design support", "1", "1200.00", [vat])]),
            ("2026-03-04", [line("Retainer March", "Design support", "1", "1200.00", [vat]),
                            line("Trade fair banner", "3 x 1 m, printed", "2", "180.00", [vat])]),
            ("2026-04-02", [line("Retainer April", "Design support", "1", "1200.00", [vat])]),
        ]
        invoices = []
        for date, lines in history:
            doc = run("save_document", business_id=business, id=None, input={
                "kind": "invoice", "customer_id": mueller, "issue_date": date,
                "currency": "GBP", "language": "de", "lines": lines})
            run("set_document_status", business_id=business, id=doc, status="sent")
            invoices.append(doc)
        for document, date, amount, reference in [
            (invoices[0], "2026-01-30", 144000, "SEPA 1001"),
            (invoices[1], "2026-02-27", 100000, "SEPA 1002"),
            (invoices[1], "2026-03-10", 44000, "SEPA 1003"),
            (invoices[2], "2026-04-15", 150000, ""),
        ]:
            run("add_payment", business_id=business, document_id=document,
                input={"date": date, "amount": amount, "method": "bank_transfer",
                       "reference": reference or None})

        credit = run("save_document", business_id=business, id=None, input={
            "kind": "credit_note",
            "customer_id": mueller,
            "issue_date": "2026-03-12",
            "reference": "Reklamation Banner",
            "currency": "GBP",
            "language": "de",
            "credit_for_id": invoices[2],
            "lines": [line("Trade fair banner", "Misprint, one banner returned", "1", "180.00",
                           [vat])],
            "notes": "Der Betrag wird mit der nächsten Rechnung verrechnet.",
        })
        run("set_document_status", business_id=business, id=credit, status="sent")
        statement = {"customer_id": mueller, "from": "2026-01-01", "to": "2026-04-30",
                     "language": "de"}

        presets = {t["id"]: t for t in run("reference_data")["themes"]}
        for theme in THEMES:
            folder = opts.out_dir / theme
            folder.mkdir(exist_ok=True)
            preset = {key: presets[theme][key]
                      for key in ["primary", "accent", "font", "heading_font"]}
            preset["theme"] = theme
            run("set_setting", business_id=business, key="theme",
                value=dict(preset, show_unit=True))
            write_pages(folder, "invoice",
                        run("preview_document", business_id=business, id=invoice))
            write_pages(folder, "credit-note",
                        run("preview_document", business_id=business, id=credit))
            write_pages(folder, "statement",
                        run("preview_statement", business_id=business, args=statement))
            for kind in ["invoice", "statement"]:
                page = run("preview_theme", business_id=business, config=preset, kind=kind,
                           language=None)
                write_pages(folder, f"theme-preview-{kind}", [page])
        run.close()
    print(f"pages written to {opts.out_dir}")


if __name__ == "__main__":
    sys.exit(main())
