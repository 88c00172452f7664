// The background of an item's card. The catalogue stores a colour key (a
// word such as "blue"); an empty key lets the page choose, so that cards next
// to each other still differ. The colours themselves live in styles.css as
// classes: the page's policy allows no inline style.
export const ITEM_COLOURS = ["blue", "green", "orange", "red", "purple", "teal", "pink", "gray", "yellow"] as const;
export type ItemColour = (typeof ITEM_COLOURS)[number];

const named = new Set<string>(ITEM_COLOURS);

export function itemColour(colorKey: string, itemId: number): ItemColour {
  const key = colorKey.trim().toLowerCase();
  if (named.has(key)) return key as ItemColour;
  // An unknown key still keeps one colour wherever the item is shown.
  let n = itemId;
  if (key !== "") {
    n = 0;
    for (const ch of key) n = (n * 31 + ch.charCodeAt(0)) % 1000003;
  }
  return ITEM_COLOURS[Math.abs(n) % ITEM_COLOURS.length];
}

export const itemColourClass = (colorKey: string, itemId: number): string =>
  `item-colour-${itemColour(colorKey, itemId)}`;
