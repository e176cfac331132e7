<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <dest id="0"><src id="1"/></dest>
  <dest id="1"><src id="2"/><src id="3"/><src id="4"/></dest>
  <dest id="4"><src id="5"/></dest>
  <dest id="5"><src id="6"/></dest>
  <dest id="6"><src id="6"/></dest>
</rootnode>
