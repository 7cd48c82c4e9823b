#!/usr/bin/python3
"""Builds the two PDF fonts, QuarnelUnicode-Regular.ttf.gz and QuarnelUnicode-Bold.ttf.gz, with
their licence texts, from Debian's font packages (fonts-noto-core, fonts-noto-cjk) with fontTools.

Latin, Greek and Cyrillic come from Noto Sans (TrueType) as a whole. Japanese comes from Noto Sans
CJK JP, whose outlines are CFF, which the PDF writer cannot embed: it is cut down to the JIS X 0208
repertoire (symbols, kana, full-width forms and the 6,355 kanji of both JIS levels), plus the
ideographic space, its curves are converted to quadratic TrueType outlines and the result is merged
into Noto Sans. Layout, hinting and vertical-writing tables are dropped: the writer uses none.

Usage: build-pdf-fonts.py OUTPUT_DIR
"""
import gzip
import os
import re
import sys

from fontTools import subset
from fontTools.merge import Merger
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont, newTable

FAMILY = 'QuarnelUnicode'
LATIN = '/usr/share/fonts/truetype/noto/NotoSans-{style}.ttf'
CJK = '/usr/share/fonts/opentype/noto/NotoSansCJK-{style}.ttc'
CJK_JP_INDEX = 0  # the collection's first face is Noto Sans CJK JP
LICENCES = {
    'OFL-NotoSans.txt': ('/usr/share/doc/fonts-noto-core/copyright', LATIN),
    'OFL-NotoSansJP.txt': ('/usr/share/doc/fonts-noto-cjk/copyright', CJK),
}
DROPPED_TABLES = ['GSUB', 'GPOS', 'GDEF', 'BASE', 'JSTF', 'DSIG', 'vhea', 'vmtx', 'VORG',
                  'gasp', 'fpgm', 'prep', 'cvt ', 'hdmx', 'LTSH', 'VDMX', 'kern']
MAX_GLYPHS = 65535
# Largest distance, in font units (1000 per em), between a cubic curve and its quadratic stand-in.
MAX_CURVE_ERROR = 1.0


def jis_x_0208():
    """Every character of JIS X 0208, read through the EUC-JP codec: rows 1-8 are symbols, digits,
    Latin, kana, Greek and Cyrillic, rows 16-47 the first kanji level, rows 48-84 the second."""
    characters = set()
    for row in range(1, 95):
        for cell in range(1, 95):
            try:
                characters.add(ord(bytes([0xA0 + row, 0xA0 + cell]).decode('euc_jp')))
            except UnicodeDecodeError:
                pass
    characters.add(0x3000)  # ideographic space
    characters.update(range(0xFF61, 0xFFA0))  # half-width kana
    return characters


def subset_options():
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.drop_tables += DROPPED_TABLES
    options.name_IDs = ['*']
    options.notdef_outline = True
    options.glyph_names = False
    options.desubroutinize = True
    return options


def latin_font(style):
    font = TTFont(LATIN.format(style=style))
    subsetter = subset.Subsetter(subset_options())
    subsetter.populate(unicodes=font.getBestCmap().keys())
    subsetter.subset(font)
    return font


def to_quadratic(font):
    """Replaces the CFF outlines of an OpenType font by TrueType outlines."""
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable('glyf')
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, MAX_CURVE_ERROR, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font['loca'] = newTable('loca')
    font['glyf'] = glyf
    del font['CFF ']
    glyf.compile(font)
    hmtx = font['hmtx']
    for name, glyph in glyf.glyphs.items():
        width = hmtx.metrics[name][0]
        hmtx.metrics[name] = (width, getattr(glyph, 'xMin', 0))
    maxp = newTable('maxp')
    maxp.tableVersion = 0x00010000
    for field in ('maxZones',):
        setattr(maxp, field, 1)
    for field in ('maxTwilightPoints', 'maxStorage', 'maxFunctionDefs', 'maxInstructionDefs',
                  'maxStackElements', 'maxSizeOfInstructions', 'maxComponentElements'):
        setattr(maxp, field, 0)
    font['maxp'] = maxp
    maxp.compile(font)
    post = font['post']
    post.formatType = 3.0
    font['head'].glyphDataFormat = 0
    font.sfntVersion = '\x00\x01\x00\x00'


def japanese_font(style, work_path):
    collection = TTCollection(CJK.format(style=style))
    font = collection.fonts[CJK_JP_INDEX]
    subsetter = subset.Subsetter(subset_options())
    available = set(font.getBestCmap().keys())
    subsetter.populate(unicodes=jis_x_0208() & available)
    subsetter.subset(font)
    to_quadratic(font)
    # A round trip through a file gives the merger freshly parsed tables.
    font.save(work_path)
    return work_path


def rename(font, style):
    full = f'{FAMILY} {style}' if style != 'Regular' else f'{FAMILY} Regular'
    names = {1: FAMILY, 2: style, 3: f'{FAMILY}-{style}', 4: full, 6: f'{FAMILY}-{style}',
             16: FAMILY, 17: style}
    table = font['name']
    table.names = [record for record in table.names if record.nameID not in names and record.nameID not in (21, 22)]
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)


def build_font(style, output_dir):
    latin_path = os.path.join(output_dir, f'.latin-{style}.ttf')
    japanese_path = os.path.join(output_dir, f'.japanese-{style}.ttf')
    latin = latin_font(style)
    latin.save(latin_path)
    japanese_font(style, japanese_path)
    merger = Merger()
    merged = merger.merge([latin_path, japanese_path])
    os.remove(latin_path)
    os.remove(japanese_path)
    count = len(merged.getGlyphOrder())
    if count > MAX_GLYPHS:
        raise SystemExit(f'{style}: {count} glyphs, more than a TrueType font can hold')
    rename(merged, style)
    plain_path = os.path.join(output_dir, f'.{FAMILY}-{style}.ttf')
    merged.save(plain_path)
    target = os.path.join(output_dir, f'{FAMILY}-{style}.ttf.gz')
    with open(plain_path, 'rb') as source, open(target + '.part', 'wb') as raw:
        # mtime 0: the same sources give the same bytes.
        with gzip.GzipFile(filename='', mode='wb', fileobj=raw, compresslevel=9, mtime=0) as packed:
            packed.write(source.read())
    os.replace(target + '.part', target)
    os.remove(plain_path)
    print(f'{target}: {count} glyphs, {os.path.getsize(target)} bytes')


def licence_body(copyright_path):
    """The OFL 1.1 text from a Debian copyright file's stand-alone licence paragraph."""
    with open(copyright_path, encoding='utf-8') as handle:
        paragraphs = re.split(r'\n\s*\n', handle.read())
    for paragraph in paragraphs:
        lines = paragraph.split('\n')
        if lines[0].strip() in ('License: OFL-1.1', 'License: SIL-1.1') and len(lines) > 10:
            body = [line[1:] if line.startswith(' ') else line for line in lines[1:]]
            text = '\n'.join('' if line.strip() == '.' else line for line in body).strip() + '\n'
            if 'SIL OPEN FONT LICENSE' not in text:
                text = 'SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007\n\n' + text
            return text
    raise SystemExit(f'{copyright_path}: no OFL-1.1 licence text')


def write_licences(output_dir):
    for name, (copyright_path, font_pattern) in LICENCES.items():
        source = font_pattern.format(style='Regular')
        font = TTCollection(source).fonts[CJK_JP_INDEX] if source.endswith('.ttc') else TTFont(source)
        notice = font['name'].getDebugName(0) or ''
        text = (f'{FAMILY} contains glyphs of {font["name"].getDebugName(1)} '
                f'({os.path.basename(source)}, Debian).\n{notice}\n\n{licence_body(copyright_path)}')
        with open(os.path.join(output_dir, name), 'w', encoding='utf-8') as handle:
            handle.write(text)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    output_dir = sys.argv[1]
    os.makedirs(output_dir, exist_ok=True)
    for style in ('Regular', 'Bold'):
        build_font(style, output_dir)
    write_licences(output_dir)


if __name__ == '__main__':
    main()
