;převod do vlastního popisu je odmítnut a popis zůstane
_openw o osoby.rvs osoby
_close o
kon prevod|osoby|prevod.rvs
