<* komentář
přes řádky *>;w1 <* uvnitř *>běží
