"""Small one-page PDFs whose fonts are not embedded, as business systems print them: the standard
fonts by name (Helvetica, Times-Roman, Courier ...), and CJK text in a CID font named by its
character collection (STSong-Light with Adobe-GB1, MSung-Light with Adobe-CNS1 ...), the way
iText's and reportlab's Asian fonts write it."""

from dataclasses import dataclass


@dataclass(frozen=True)
class CidFont:
    """A CID-keyed font that the document names but does not embed; its text is written in UCS-2
    through the collection's Unicode CMap."""
    name: str
    collection: str  # GB1, CNS1, Japan1 or Korea1
    serif: bool = True


CMAPS = {"GB1": ("UniGB-UCS2-H", 2), "CNS1": ("UniCNS-UCS2-H", 0), "Japan1": ("UniJIS-UCS2-H", 2),
         "Korea1": ("UniKS-UCS2-H", 1)}


def _font_objects(font, number):
    """The objects of `font`, the first of them numbered `number`."""
    if isinstance(font, str):
        return [f"<< /Type /Font /Subtype /Type1 /BaseFont /{font} /Encoding /WinAnsiEncoding >>"]
    cmap, supplement = CMAPS[font.collection]
    # FontDescriptor flags: symbolic (4), plus serif (2) for a Song, Ming, Mincho or Myeongjo face.
    flags = 6 if font.serif else 4
    return [f"<< /Type /Font /Subtype /Type0 /BaseFont /{font.name} /Encoding /{cmap} "
            f"/DescendantFonts [{number + 1} 0 R] >>",
            f"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /{font.name} /CIDSystemInfo << /Registry (Adobe) "
            f"/Ordering ({font.collection}) /Supplement {supplement} >> /FontDescriptor {number + 2} 0 R /DW 1000 >>",
            f"<< /Type /FontDescriptor /FontName /{font.name} /Flags {flags} /FontBBox [-25 -254 1000 880] "
            f"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>"]


def _shown(font, text):
    if isinstance(font, str):
        return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
    return "<" + "".join(f"{ord(c):04x}" for c in text) + ">"


def document(lines, top=770, left=60):
    """A one-page A4 PDF with `lines`, (font, size, text) each, set from `top` down at `left`; a
    font is a standard font's name or a CidFont."""
    fonts = list(dict.fromkeys(font for font, _, _ in lines))
    content = ""
    y = top
    for font, size, text in lines:
        y -= size * 1.3
        content += f"BT /F{fonts.index(font) + 1} {size} Tf {left} {y:.0f} Td {_shown(font, text)} Tj ET\n"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", None,
               f"<< /Length {len(content)} >>\nstream\n{content}endstream"]
    references = []
    for font in fonts:
        references.append(len(objects) + 1)
        objects += _font_objects(font, len(objects) + 1)
    resources = " ".join(f"/F{index + 1} {number} 0 R" for index, number in enumerate(references))
    objects[2] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                  f"/Resources << /Font << {resources} >> >> >>")
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode("latin-1")
    table = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode("latin-1")
    out += "".join(f"{offset:010d} 00000 n \n" for offset in offsets).encode("latin-1")
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{table}\n%%EOF\n".encode("latin-1")
    return out


def invoice_pdf(lines, chinese=()):
    """An invoice: `lines` in large Helvetica, its text as text; with `chinese`, those lines follow
    in STSong-Light (Adobe-GB1), as a Chinese invoice names its font."""
    return document([("Helvetica", 40, line) for line in lines] +
                    [(CidFont("STSong-Light", "GB1"), 40, line) for line in chinese])
