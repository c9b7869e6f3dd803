#!/usr/bin/env python3
"""Lists every string literal in the console's sources that holds a Chinese character.

    tools/extract_texts.py [--src DIR] [--check TS | --update TS | --glued]

Without an option it prints one text a line (escapes as in C++: \\n, \\t, \\"), each once, in the
order the sources first use them. With --check it prints what keeps the translation file TS from
matching the sources and exits 1 when there is any, so a new text cannot go out untranslated
unnoticed: each text TS has no finished entry for, each finished entry whose translation does not
hold the placeholders of its text (%1..%9, {n}) as "placeholders: <text>", and each entry no source
uses any more as "unused: <text>". With --update it adds each text TS has no entry for at all as an
unfinished entry (an empty translation to write), and prints them.
With --glued it prints each Chinese literal that is an operand of + (file:line: text) and exits 1
when there is any: a text is written whole, with placeholders for what goes in, so that it is
translated whole.
Adjacent literals ("a" "b") are joined as the compiler joins them; literals in comments are skipped.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape as xml_escape

CJK = re.compile('[\u4e00-\u9fff\u3000-\u303f\uff00-\uffef]')
SIMPLE_ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '"': '"', "'": "'", '\\': '\\', '0': '\0', '?': '?'}


def literals(source):
    """Yields the string literals of one C++ source, adjacent ones joined."""
    for _, _, text in placed_literals(source):
        yield text


def placed_literals(source):
    """Yields (start, end, text) of each string literal of one C++ source, adjacent ones joined:
    start at its first quote (or prefix), end after its last quote."""
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith('//', i):
            i = source.find('\n', i)
            i = n if i < 0 else i
            continue
        if source.startswith('/*', i):
            i = source.find('*/', i + 2)
            i = n if i < 0 else i + 2
            continue
        if c == "'":
            # A character literal: skipped whole (it may hold a quote).
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == '\\' else 1
            i = j + 1
            continue
        if c == '"':
            if i >= 1 and source[i - 1] == 'R':
                # A raw literal R"(...)" (none hold texts today): skipped.
                end = source.find(')"', i)
                i = n if end < 0 else end + 2
                continue
            start = i
            while start > 0 and source[start - 1] in 'uU8L':
                start -= 1
            text = []
            while True:
                j = i + 1
                while j < n and source[j] != '"':
                    if source[j] == '\\' and j + 1 < n:
                        text.append(SIMPLE_ESCAPES.get(source[j + 1], '\\' + source[j + 1]))
                        j += 2
                    else:
                        text.append(source[j])
                        j += 1
                i = j + 1
                # Joined with the next literal when only blanks (and a u/u8 prefix) lie between.
                m = re.match(r'[ \t\r\n]*(u8|u|U|L)?"', source[i:i + 200])
                if not m:
                    break
                i += m.end() - 1
            yield start, i, ''.join(text)
            continue
        i += 1


def sources(src):
    """Yields (path, contents) of every C++ source under src, in a fixed order."""
    for root, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    yield path, f.read()


def texts(src):
    seen, out = set(), []
    for _, source in sources(src):
        for text in literals(source):
            if CJK.search(text) and text not in seen:
                seen.add(text)
                out.append(text)
    return out


# A call a literal is written inside: QStringLiteral("..."), uiText("..."), ...
WRAPPER = re.compile(r'(?:QStringLiteral|QString::fromUtf8|QLatin1String|QStringView|QString|uiText|tr)\s*\(\s*$')


def glued(src):
    """Yields (path, line, text) of each Chinese literal that is an operand of +."""
    for path, source in sources(src):
        for start, end, text in placed_literals(source):
            if not CJK.search(text):
                continue
            # The literal with the calls it is written inside.
            while True:
                wrapper = WRAPPER.search(source, 0, start)
                closing = re.match(r'\s*\)', source[end:])
                if not wrapper or not closing:
                    break
                start, end = wrapper.start(), end + closing.end()
            before, after = source[:start].rstrip(), source[end:].lstrip()
            if (before.endswith('+') and not before.endswith('++')) or before.endswith('+=') or \
                    (after.startswith('+') and not after.startswith('++')):
                yield path, source.count('\n', 0, start) + 1, text


def escaped(text):
    return text.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t').replace('"', '\\"')


def entries(ts):
    """(text, translation or None when unfinished) of every entry of the translation file."""
    out = []
    for message in ET.parse(ts).getroot().iter('message'):
        source, translation = message.find('source'), message.find('translation')
        done = translation is not None and translation.get('type') != 'unfinished' and translation.text
        out.append((source.text, translation.text if done else None))
    return out


PLACEHOLDER = re.compile(r'%[1-9]|\{n\}')


def problems(ts, found):
    """What keeps the translation file from matching the sources, one line each."""
    listed = entries(ts)
    done = {text for text, translation in listed if translation is not None}
    out = [escaped(t) for t in found if t not in done]
    for text, translation in listed:
        if translation is not None and sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(translation)):
            out.append('placeholders: ' + escaped(text))
    used = set(found)
    out += ['unused: ' + escaped(text) for text, _ in listed if text not in used]
    return out


def update(ts, found):
    listed = {m.find('source').text for m in ET.parse(ts).getroot().iter('message')}
    new = [t for t in found if t not in listed]
    if not new:
        return 0
    with open(ts, encoding='utf-8') as f:
        content = f.read()
    entries = ''.join('    <message>\n        <source>%s</source>\n'
                      '        <translation type="unfinished"></translation>\n    </message>\n' % xml_escape(t)
                      for t in new)
    at = content.rindex('</context>')
    with open(ts, 'w', encoding='utf-8') as f:
        f.write(content[:at] + entries + content[at:])
    for text in new:
        print(escaped(text))
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument('--src', default=os.path.join(here, '..', 'src'))
    parser.add_argument('--check', metavar='TS')
    parser.add_argument('--update', metavar='TS')
    parser.add_argument('--glued', action='store_true')
    args = parser.parse_args()
    if args.glued:
        found = list(glued(args.src))
        for path, line, text in found:
            print('%s:%d: %s' % (os.path.relpath(path, args.src), line, escaped(text)))
        return 1 if found else 0
    found = texts(args.src)
    if args.update:
        return update(args.update, found)
    if not args.check:
        for text in found:
            print(escaped(text))
        return 0
    lines = problems(args.check, found)
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == '__main__':
    sys.exit(main())
