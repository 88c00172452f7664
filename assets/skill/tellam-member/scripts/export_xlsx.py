#!/usr/bin/env python3
"""把 JSON 数据导出为带格式的 XLSX 工作簿（禾岚会员管理技能 {{VERSION}}）。

用法：python3 export_xlsx.py --input 输入.json --output 输出.xlsx [--overwrite]

输入格式、列类型和退出码见 references/scripts.md。只使用 Python 3 标准库。
退出码：0 成功；1 意外失败；2 输入或用法错误。
"""

import argparse
import json
import math
import os
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

EXIT_OK = 0
EXIT_FAILURE = 1
EXIT_INPUT = 2

COLUMN_TYPES = ("text", "int", "money", "moneyCents", "percent", "basisPoints")
DEFAULT_WIDTH = 16
MIN_WIDTH = 6
MAX_WIDTH = 60
MAX_ROWS = 1048576
SHEET_NAME_FORBIDDEN = set('\\/?*[]:')

# Cell styles of styles.xml, by index.
STYLE_TEXT = 0
STYLE_TITLE = 1
STYLE_HEADER = 2
STYLE_INT = 3
STYLE_MONEY = 4
STYLE_PERCENT = 5
STYLE_SUMMARY_TEXT = 6
STYLE_SUMMARY_INT = 7
STYLE_SUMMARY_MONEY = 8
STYLE_SUMMARY_PERCENT = 9


class InputError(Exception):
    """输入或用法错误（退出码 2）。"""


class UsageParser(argparse.ArgumentParser):
    def error(self, message):
        raise InputError("参数错误：" + message)


def column_letter(index):
    letters = ""
    index += 1
    while index:
        index, rem = divmod(index - 1, 26)
        letters = chr(ord("A") + rem) + letters
    return letters


def text_of(value):
    if isinstance(value, bool):
        return "是" if value else "否"
    if isinstance(value, (dict, list)):
        return json.dumps(value, ensure_ascii=False)
    return str(value)


def number_of(value, where):
    if isinstance(value, bool):
        raise InputError("%s 应为数字，而不是布尔值" % where)
    if isinstance(value, (int, float)):
        number = value
    elif isinstance(value, str):
        try:
            number = float(value.strip()) if any(c in value for c in ".eE") else int(value.strip())
        except ValueError:
            raise InputError("%s 应为数字：%r" % (where, value)) from None
    else:
        raise InputError("%s 应为数字：%r" % (where, value))
    if isinstance(number, float) and not math.isfinite(number):
        raise InputError("%s 不是有限的数字" % where)
    return number


def cell_value(column, value, where):
    """单元格的 (类型, 写入的值)；类型 's' 为文字，'n' 为数字。"""
    kind = column["type"]
    if kind == "text":
        return "s", text_of(value)
    number = number_of(value, where)
    if kind == "int":
        if isinstance(number, float):
            if not number.is_integer():
                raise InputError("%s 应为整数：%r" % (where, value))
            number = int(number)
        return "n", number
    if kind == "moneyCents":
        if isinstance(number, float) and not number.is_integer():
            raise InputError("%s 应为以分为单位的整数：%r" % (where, value))
        # 分是整数，除以 100 后按两位小数显示，不经过二进制的累计误差。
        return "n", int(number) / 100
    if kind == "basisPoints":
        return "n", number / 10000
    return "n", number


def number_text(number):
    if isinstance(number, int):
        return str(number)
    return repr(float(number))


def read_input(path):
    try:
        with open(path, "r", encoding="utf-8") as f:
            data = json.load(f)
    except FileNotFoundError:
        raise InputError("找不到输入文件：%s" % path) from None
    except (UnicodeDecodeError, json.JSONDecodeError) as e:
        raise InputError("输入文件不是有效的 UTF-8 JSON：%s" % e) from None
    if not isinstance(data, dict):
        raise InputError("输入 JSON 的顶层应为对象")
    return data


def check_input(data):
    sheet = data.get("sheetName") or "Sheet1"
    if not isinstance(sheet, str) or len(sheet) > 31 or any(c in SHEET_NAME_FORBIDDEN for c in sheet):
        raise InputError("sheetName 不合规：最多 31 个字符，且不能含 \\ / ? * [ ] :")
    for key in ("title", "subtitle"):
        if data.get(key) is not None and not isinstance(data[key], str):
            raise InputError("%s 应为文字" % key)
    columns = data.get("columns")
    if not isinstance(columns, list) or not columns:
        raise InputError("columns 应为至少含一列的数组")
    checked = []
    for i, col in enumerate(columns, 1):
        if not isinstance(col, dict):
            raise InputError("columns 第 %d 项应为对象" % i)
        key, title = col.get("key"), col.get("title")
        if not isinstance(key, str) or not key:
            raise InputError("columns 第 %d 项缺少 key" % i)
        if not isinstance(title, str):
            raise InputError("columns 第 %d 项缺少 title" % i)
        kind = col.get("type", "text")
        if kind not in COLUMN_TYPES:
            raise InputError("columns 第 %d 项的 type 不支持：%r（可用 %s）" % (i, kind, "、".join(COLUMN_TYPES)))
        width = col.get("width", DEFAULT_WIDTH)
        if isinstance(width, bool) or not isinstance(width, (int, float)) or not MIN_WIDTH <= width <= MAX_WIDTH:
            raise InputError("columns 第 %d 项的 width 应在 %d 到 %d 之间" % (i, MIN_WIDTH, MAX_WIDTH))
        checked.append({"key": key, "title": title, "type": kind, "width": width})
    rows = data.get("rows")
    if not isinstance(rows, list):
        raise InputError("rows 应为数组")
    summary = data.get("summaryRows", [])
    if summary is None:
        summary = []
    if not isinstance(summary, list):
        raise InputError("summaryRows 应为数组")
    for name, group in (("rows", rows), ("summaryRows", summary)):
        for i, row in enumerate(group, 1):
            if not isinstance(row, dict):
                raise InputError("%s 第 %d 行应为对象" % (name, i))
    if len(rows) + len(summary) + 4 > MAX_ROWS:
        raise InputError("行数超过 Excel 工作表的上限")
    return {"sheetName": sheet, "title": data.get("title") or "", "subtitle": data.get("subtitle") or "",
            "columns": checked, "rows": rows, "summaryRows": summary}


def style_of(kind, summary):
    if kind == "int":
        return STYLE_SUMMARY_INT if summary else STYLE_INT
    if kind in ("money", "moneyCents"):
        return STYLE_SUMMARY_MONEY if summary else STYLE_MONEY
    if kind in ("percent", "basisPoints"):
        return STYLE_SUMMARY_PERCENT if summary else STYLE_PERCENT
    return STYLE_SUMMARY_TEXT if summary else STYLE_TEXT


class Strings:
    """共享字符串表。"""

    def __init__(self):
        self.index = {}
        self.items = []

    def add(self, text):
        if text not in self.index:
            self.index[text] = len(self.items)
            self.items.append(text)
        return self.index[text]


def xml_text(text):
    # XML 1.0 不允许的控制字符去掉，其余转义。
    cleaned = "".join(c for c in text if c in "\t\n\r" or ord(c) >= 0x20)
    return escape(cleaned)


def sheet_xml(spec, strings):
    columns = spec["columns"]
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n',
           '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">']
    row_no = 0
    header_row = 0
    merges = []
    rows_xml = []

    def text_cell(ref, text, style):
        return '<c r="%s" t="s" s="%d"><v>%d</v></c>' % (ref, style, strings.add(text))

    for key, style in (("title", STYLE_TITLE), ("subtitle", STYLE_TEXT)):
        if spec[key]:
            row_no += 1
            rows_xml.append('<row r="%d">%s</row>' % (row_no, text_cell("A%d" % row_no, spec[key], style)))
            if len(columns) > 1:
                merges.append("A%d:%s%d" % (row_no, column_letter(len(columns) - 1), row_no))
    row_no += 1
    header_row = row_no
    cells = [text_cell("%s%d" % (column_letter(i), row_no), c["title"], STYLE_HEADER) for i, c in enumerate(columns)]
    rows_xml.append('<row r="%d">%s</row>' % (row_no, "".join(cells)))

    for group, summary in ((spec["rows"], False), (spec["summaryRows"], True)):
        for n, row in enumerate(group, 1):
            row_no += 1
            cells = []
            for i, col in enumerate(columns):
                value = row.get(col["key"])
                ref = "%s%d" % (column_letter(i), row_no)
                style = style_of(col["type"], summary)
                if value is None or (isinstance(value, str) and value == "" and col["type"] != "text"):
                    if summary:
                        cells.append('<c r="%s" s="%d"/>' % (ref, style))
                    continue
                where = "%s 第 %d 行的 %s" % ("summaryRows" if summary else "rows", n, col["key"])
                kind, v = cell_value(col, value, where)
                if kind == "s":
                    cells.append(text_cell(ref, v, style))
                else:
                    cells.append('<c r="%s" s="%d"><v>%s</v></c>' % (ref, style, number_text(v)))
            rows_xml.append('<row r="%d">%s</row>' % (row_no, "".join(cells)))

    last = "%s%d" % (column_letter(len(columns) - 1), row_no)
    out.append('<dimension ref="A1:%s"/>' % last)
    # 表头以上冻结，滚动时表头保持可见。
    out.append('<sheetViews><sheetView workbookViewId="0"><pane ySplit="%d" topLeftCell="A%d" activePane="bottomLeft" '
               'state="frozen"/></sheetView></sheetViews>' % (header_row, header_row + 1))
    out.append('<sheetFormatPr defaultRowHeight="15"/>')
    out.append("<cols>")
    for i, col in enumerate(columns, 1):
        out.append('<col min="%d" max="%d" width="%s" customWidth="1"/>' % (i, i, number_text(col["width"])))
    out.append("</cols>")
    out.append("<sheetData>%s</sheetData>" % "".join(rows_xml))
    if merges:
        out.append('<mergeCells count="%d">%s</mergeCells>' % (
            len(merges), "".join('<mergeCell ref="%s"/>' % m for m in merges)))
    out.append('<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>')
    out.append("</worksheet>")
    return "".join(out)


STYLES_XML = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    '<numFmts count="3">'
    '<numFmt numFmtId="164" formatCode="#,##0"/>'
    '<numFmt numFmtId="165" formatCode="#,##0.00"/>'
    '<numFmt numFmtId="166" formatCode="0.00%"/>'
    '</numFmts>'
    '<fonts count="3">'
    '<font><sz val="11"/><name val="等线"/><family val="2"/></font>'
    '<font><b/><sz val="11"/><name val="等线"/><family val="2"/></font>'
    '<font><b/><sz val="14"/><name val="等线"/><family val="2"/></font>'
    '</fonts>'
    '<fills count="3">'
    '<fill><patternFill patternType="none"/></fill>'
    '<fill><patternFill patternType="gray125"/></fill>'
    '<fill><patternFill patternType="solid"><fgColor rgb="FFE7EEF7"/><bgColor indexed="64"/></patternFill></fill>'
    '</fills>'
    '<borders count="2">'
    '<border><left/><right/><top/><bottom/><diagonal/></border>'
    '<border><left style="thin"><color rgb="FFBFBFBF"/></left><right style="thin"><color rgb="FFBFBFBF"/></right>'
    '<top style="thin"><color rgb="FFBFBFBF"/></top><bottom style="thin"><color rgb="FFBFBFBF"/></bottom>'
    '<diagonal/></border>'
    '</borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="10">'
    '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    '<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"/>'
    '<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1">'
    '<alignment horizontal="center" vertical="center"/></xf>'
    '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="166" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="0" fontId="1" fillId="0" borderId="1" xfId="0" applyFont="1" applyBorder="1"/>'
    '<xf numFmtId="164" fontId="1" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyFont="1" applyBorder="1"/>'
    '<xf numFmtId="165" fontId="1" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyFont="1" applyBorder="1"/>'
    '<xf numFmtId="166" fontId="1" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyFont="1" applyBorder="1"/>'
    '</cellXfs>'
    '<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles>'
    '</styleSheet>'
)

CONTENT_TYPES_XML = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
    '</Types>'
)

ROOT_RELS_XML = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="xl/workbook.xml"/>'
    '</Relationships>'
)

WORKBOOK_RELS_XML = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
    'Target="worksheets/sheet1.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
    'Target="styles.xml"/>'
    '<Relationship Id="rId3" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
    'Target="sharedStrings.xml"/>'
    '</Relationships>'
)


def workbook_xml(sheet_name):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets></workbook>' % escape(sheet_name, {'"': "&quot;"}))


def strings_xml(strings):
    items = "".join('<si><t xml:space="preserve">%s</t></si>' % xml_text(s) for s in strings.items)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>'
            % (len(strings.items), len(strings.items), items))


def write_workbook(spec, output):
    strings = Strings()
    sheet = sheet_xml(spec, strings)
    parts = [
        ("[Content_Types].xml", CONTENT_TYPES_XML),
        ("_rels/.rels", ROOT_RELS_XML),
        ("xl/workbook.xml", workbook_xml(spec["sheetName"])),
        ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS_XML),
        ("xl/styles.xml", STYLES_XML),
        ("xl/sharedStrings.xml", strings_xml(strings)),
        ("xl/worksheets/sheet1.xml", sheet),
    ]
    folder = os.path.dirname(os.path.abspath(output))
    # 先写临时文件再改名，失败时不留下半个工作簿，也不破坏已有文件。
    fd, tmp = tempfile.mkstemp(prefix=".export-", suffix=".xlsx", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            with zipfile.ZipFile(f, "w", zipfile.ZIP_DEFLATED) as z:
                for name, text in parts:
                    z.writestr(zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0)), text.encode("utf-8"),
                               compress_type=zipfile.ZIP_DEFLATED)
        os.chmod(tmp, 0o644)
        os.replace(tmp, output)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def main(argv):
    parser = UsageParser(prog="export_xlsx.py", description="把 JSON 数据导出为 XLSX 工作簿")
    parser.add_argument("--input", required=True, help="输入 JSON 文件")
    parser.add_argument("--output", required=True, help="输出 XLSX 文件")
    parser.add_argument("--overwrite", action="store_true", help="输出文件已存在时覆盖")
    try:
        args = parser.parse_args(argv)
        output = args.output
        if not output.lower().endswith(".xlsx"):
            output += ".xlsx"
        if os.path.isdir(output):
            raise InputError("输出路径是一个文件夹：%s" % output)
        if os.path.exists(output) and not args.overwrite:
            raise InputError("输出文件已存在：%s（如需覆盖请加 --overwrite）" % output)
        folder = os.path.dirname(os.path.abspath(output))
        if not os.path.isdir(folder):
            raise InputError("输出文件夹不存在：%s" % folder)
        spec = check_input(read_input(args.input))
        write_workbook(spec, output)
    except InputError as e:
        print(str(e), file=sys.stderr)
        return EXIT_INPUT
    except SystemExit as e:
        # --help 之类由 argparse 自行结束。
        return EXIT_OK if e.code in (None, 0) else EXIT_INPUT
    except Exception as e:  # noqa: BLE001 - 任何意外都以退出码 1 结束并说明原因
        print("导出失败：%s" % e, file=sys.stderr)
        return EXIT_FAILURE
    print(output)
    return EXIT_OK


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
