.enable substitution
.; Records from a data file: one line per field, an empty line ends a
.; record; the second record leaves its amount out and takes the first
.; one's (nu). With pr switched off the new records are listed.
%vsd
data.txt
osoby.rvs osoby
pr.
%
;vsd stav '$exstat' poc '$poc1'
.; A value its field refuses stops the run before anything is written.
.onerr #
%vsd
bad.txt
osoby.rvs osoby
.
%
;vsd: 'error' '$filerr'
.; A record with more lines than fields, and a data file that is missing.
.onerr #
%vsd
long.txt
osoby.rvs osoby
.
%
;řádky navíc: 'error' '$filerr'
.onerr #
%vsd
nic.txt
osoby.rvs osoby
.
%
;chybí: 'error' '$filerr'
.onerr
.; '*' after the structure: the data answer is a pattern, files read in
.; name order.
%vsd
d*.dat
osoby.rvs* osoby
.
%
_openr o osoby.rvs osoby
_list o
_close o
