// One point of a chart series: its position in the whole series, the value drawn and its day number.
export type ChartPoint = { index: number; value: number; date: number };
