# The cost of one key against the size of the text, one panel per layout,
# log-log. Call with -e "dir='...'; out='...'; term='pngcairo'" where dir
# holds the <layout>-<key>.dat files that bench/report.awk writes.
set terminal @term size 1500,520 font ",10"
set output out
set multiplot layout 1,3 title "Cost of one key at a word in the middle of the text, against the text's size"
set logscale xy 2
set xrange [3000:90000000]
set xtics ("4 KiB" 4096, "16 KiB" 16384, "64 KiB" 65536, "256 KiB" 262144, "1 MiB" 1048576, \
           "4 MiB" 4194304, "16 MiB" 16777216, "64 MiB" 67108864)
set format y "%g"
set logscale y 10
set xlabel "text size"
set ylabel "ns per key"
set grid xtics ytics mytics
set key top left
set linetype 1 lc rgb "#1f77b4"
set linetype 2 lc rgb "#ff7f0e"
set linetype 3 lc rgb "#2ca02c"
set linetype 4 lc rgb "#d62728"
set linetype 5 lc rgb "#9467bd"
set yrange [5:5000]
do for [layout in "one-piece 1k-pieces 1b-pieces"] {
  set title layout
  plot for [k in "h l x z w"] sprintf("%s/%s-%s.dat", dir, layout, k) using 1:2 with linespoints pt 7 ps 0.6 title "'".k."'"
}
unset multiplot
