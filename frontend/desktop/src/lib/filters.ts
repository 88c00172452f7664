// The list filters' "全部" options have the value "", which Element Plus
// takes for no value, showing the placeholder instead of the option. With
// only null and undefined as "no value", "" is the option it is.
export const ALL_IS_A_VALUE = [null, undefined];
