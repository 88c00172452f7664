// The program's row context menus on table rows. A page names the menu and
// the row's record id with data-context-menu and data-context-menu-data on
// an element, and the bridge, listening on the document, opens that menu on
// a right click inside it. Element Plus draws the rows itself and takes no
// attributes for them, so a table's row-contextmenu handler marks the row
// the click is in, before the click reaches the document.
//
//   <el-table @row-contextmenu="rowMenu(MEMBER_ROW_MENU, (r) => r.id)">
export function rowMenu<R>(menu: string, idOf: (row: R) => number | null | undefined) {
  return (row: R, _column: unknown, event: Event) => {
    const tr = event.target instanceof Element ? event.target.closest("tr") : null;
    if (!tr) return;
    const id = idOf(row);
    // A row without a record for the menu (rows are reused as pages change)
    // opens none.
    if (id && id > 0) {
      tr.setAttribute("data-context-menu", menu);
      tr.setAttribute("data-context-menu-data", String(id));
    } else {
      tr.removeAttribute("data-context-menu");
      tr.removeAttribute("data-context-menu-data");
    }
  };
}
