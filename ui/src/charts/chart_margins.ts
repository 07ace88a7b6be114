// The plot area of every chart: room for the value labels at the left and the date labels below.
export const chart_margins = { left: 58, right: 12, top: 14, bottom: 26 } as const;

// The label column sits just left of the plot.
export const TICK_LABEL_X = chart_margins.left - 8;
